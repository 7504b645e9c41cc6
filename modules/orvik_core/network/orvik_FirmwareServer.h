#pragma once

namespace orvik
{

/** Where the maker's firmware server lives. Every request to it starts with this address. */
struct FirmwareServer
{
    /** The server's base address: HTTPS, ending in "/". */
    static juce::String getBaseUrl();

    /** For tests only: points every request at a stand-in server (an empty text restores the real one). */
    static void setBaseUrlForTesting (const juce::String& url);
};

} // namespace orvik
