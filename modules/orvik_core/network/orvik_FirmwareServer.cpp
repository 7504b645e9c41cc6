namespace orvik
{

namespace
{
    // No public server exists yet; the reserved name keeps requests from reaching anyone else's.
    constexpr const char* firmwareServerBaseUrl = "https://firmware.orvik.example/";

    juce::String& testBaseUrl()
    {
        static juce::String url;
        return url;
    }
}

juce::String FirmwareServer::getBaseUrl()
{
    return testBaseUrl().isNotEmpty() ? testBaseUrl() : juce::String (firmwareServerBaseUrl);
}

void FirmwareServer::setBaseUrlForTesting (const juce::String& url)
{
    testBaseUrl() = url;
}

} // namespace orvik
