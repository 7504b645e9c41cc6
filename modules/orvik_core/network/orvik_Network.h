#pragma once

namespace orvik
{

/** Requests to the firmware server. Every one of them is bounded in time, and only a
    success status with the whole announced body counts as content. */
struct Network
{
    /** Whether the address answers with a status from 200 to 299: up to three attempts, each
        with a 2000 ms connection time-out and at most five redirects. */
    static bool canConnectToWebsite (const juce::URL& url);

    /** Time allowed to connect, and for the data to stall, when the catalogue is read. */
    static constexpr int catalogueTimeoutMs = 5000;

    /** Time allowed to connect, and for the data to stall, when an image is downloaded. */
    static constexpr int downloadTimeoutMs = 10000;

    /** Nothing we fetch is larger. */
    static constexpr juce::int64 maxBodyBytes = 16 * 1024 * 1024;

    /** Reads a whole resource. Fails for no answer, a status outside 200 to 299, a body
        cut short, larger than maxBodyBytes, or stalled longer than the time-out. */
    static juce::Result fetch (const juce::URL& url, juce::MemoryBlock& body, int timeoutMs);

    /** Downloads a resource into a file, as fetch() reads it. The file is written only when
        the whole body has arrived, and replaced as a whole. */
    static juce::Result downloadToFile (const juce::URL& url, const juce::File& target,
                                        int timeoutMs = downloadTimeoutMs);

    /** The catalogue's address for a product: "firmware.xml", or "firmware-special.xml"
        for the two products that have their own. */
    static juce::URL catalogueUrl (int pid);

    /** The products whose catalogue is "firmware-special.xml". */
    static bool usesSpecialCatalogue (int pid);
};

} // namespace orvik
