namespace orvik
{

namespace
{
    // No public server exists yet; the reserved name keeps requests from reaching anyone else's.
    constexpr const char* firmwareServerBaseUrl = "https://firmware.orvik.example/";

    juce::String& replacedBaseUrl()
    {
        static juce::String url;
        return url;
    }
}

juce::String FirmwareServer::getBaseUrl()
{
    return replacedBaseUrl().isNotEmpty() ? replacedBaseUrl() : juce::String (firmwareServerBaseUrl);
}

bool FirmwareServer::isStandIn()
{
    return replacedBaseUrl().isNotEmpty();
}

FirmwareServer::ScopedAddress::ScopedAddress (const juce::String& baseUrl)
    : previous (replacedBaseUrl())
{
    replacedBaseUrl() = baseUrl;
}

FirmwareServer::ScopedAddress::~ScopedAddress()
{
    replacedBaseUrl() = previous;
}

} // namespace orvik
