namespace orvik
{

namespace
{
    // No public server exists yet; the reserved name keeps requests from reaching anyone else's.
    constexpr const char* firmwareServerBaseUrl = "https://firmware.orvik.example/";

    juce::String& replacedBaseUrl()
    {
        return Context::current().firmwareServerAddress;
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
    : context (Context::current()), previous (context.firmwareServerAddress)
{
    context.firmwareServerAddress = baseUrl;
}

FirmwareServer::ScopedAddress::~ScopedAddress()
{
    context.firmwareServerAddress = previous;
}

} // namespace orvik
