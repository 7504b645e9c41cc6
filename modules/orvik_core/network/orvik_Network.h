#pragma once

namespace orvik
{

/** Requests to the firmware server. Every one of them is bounded in time, and only a
    success status with the whole announced body counts as content. */
struct Network
{
    /** Whether the address answers with a status from 200 to 299: up to three attempts, each
        with a 2000 ms connection time-out and at most five redirects (none from a stand-in). */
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

    /** Lets another thread drop the requests of the thread that has it in place (through a
        ScopedCancellation): cancel() ends a request under way within about a second, and
        every later request of that thread fails at once without asking the server. */
    class Cancellation
    {
    public:
        void cancel();
        bool isCancelled() const noexcept           { return cancelled.load(); }

    private:
        friend struct Network;
        std::atomic<bool> cancelled { false };
        juce::CriticalSection lock;
        juce::Array<juce::WebInputStream*> open;
    };

    /** Puts a cancellation in place for the requests of this thread while it lives. */
    class ScopedCancellation
    {
    public:
        explicit ScopedCancellation (Cancellation& c);
        ~ScopedCancellation();

    private:
        Cancellation* const previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedCancellation)
    };

    /** What a request that was dropped fails with. */
    static constexpr const char* cancelledText = "The request to the firmware server was stopped.";

private:
    /** Registers a stream with this thread's cancellation while it is read; false when the
        requests of this thread have been dropped. */
    class Registration;
};

} // namespace orvik
