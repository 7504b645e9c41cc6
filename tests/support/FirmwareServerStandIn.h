#pragma once

#include <orvik_core/orvik_core.h>

/**
    Starts the firmware server stand-in on 127.0.0.1 for as long as it lives, serving
    the given folder, and points the program's firmware server address at it.
*/
class FirmwareServerStandIn
{
public:
    explicit FirmwareServerStandIn (const juce::File& folder, const juce::String& mode = "normal");
    ~FirmwareServerStandIn();

    bool isRunning() const                      { return port > 0; }
    juce::String getBaseUrl() const             { return "http://127.0.0.1:" + juce::String (port) + "/"; }

    /** normal, 404, 500, not-xml, short, stall or silent; for every path, or only for the
        paths ending in the given text (the others are served normally). */
    bool setMode (const juce::String& mode, const juce::String& onlyPathsEndingIn = {});

    /** The paths asked for so far, control requests left out. */
    juce::StringArray getRequests();

    /** A catalogue document with one entry per (pid, name, version, fw). */
    static juce::String catalogue (std::initializer_list<std::array<juce::String, 4>> entries);

private:
    juce::String control (const juce::String& path);

    juce::ChildProcess process;
   #if JUCE_WINDOWS
    // Under Wine the stand-in is started by this machine's own Python, through the launcher
    // that scripts/test-windows runs (firmware_server_launcher.py); it ends with the connection.
    std::unique_ptr<juce::StreamingSocket> launcher;
    bool startThroughLauncher (const juce::File& folder, const juce::String& mode);
   #endif
    int port = 0;
    std::unique_ptr<orvik::FirmwareServer::ScopedAddress> address;
};
