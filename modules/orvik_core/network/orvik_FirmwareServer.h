#pragma once

namespace orvik
{

class Context;

/** Where the maker's firmware server lives. Every request to it starts with this address. */
struct FirmwareServer
{
    /** The server's base address: HTTPS, ending in "/". */
    static juce::String getBaseUrl();

    /** Whether a stand-in answers in the maker's place: its answers are taken only from the
        address it was given, so a redirect to another host is not followed. */
    static bool isStandIn();

    /** Points every request at another server (the simulator's or a test's stand-in) for as
        long as it lives, in the context in use; the address in use before comes back in that
        context when it ends. Create and end it while no request is under way. */
    class ScopedAddress
    {
    public:
        explicit ScopedAddress (const juce::String& baseUrl);
        ~ScopedAddress();

    private:
        Context& context;
        const juce::String previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedAddress)
    };
};

} // namespace orvik
