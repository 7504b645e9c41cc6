/*
 * Runs a Python HTTP server as a child process, or asks a launcher over a socket to run it, and
 * reads back the port it listens on. Only a port above zero makes the object count as running and
 * redirects the program's firmware address. From then on tests steer and question the server with
 * plain HTTP requests to reserved paths, whose text replies are turned into a success flag or a
 * list of lines.
 */
#include "FirmwareServerStandIn.h"

#ifndef VASK_TEST_SUPPORT_DIR
 #error "VASK_TEST_SUPPORT_DIR must name the folder of the test support files"
#endif

FirmwareServerStandIn::FirmwareServerStandIn (const juce::File& folder, const juce::String& mode)
{
   #if JUCE_WINDOWS
    // True means the launcher path has settled the matter, even when it got no port; only false
    // goes on to start Python here.
    if (startThroughLauncher (folder, mode))
        return;
   #endif

    const auto script = juce::File (VASK_TEST_SUPPORT_DIR).getChildFile ("firmware_server.py");

    if (! process.start (juce::StringArray { "python3", script.getFullPathName(), "--root",
                                             folder.getFullPathName(), "--mode", mode }))
        return;

    // The first line it prints is "PORT <n>".
    juce::String line;
    char c = 0;

    // Blocks until a newline comes or the output closes, so a script that ends early leaves the
    // port at 0 instead of hanging.
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;

    if (line.startsWith ("PORT "))
        port = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();

    if (port > 0)
        address = std::make_unique<orvik::FirmwareServer::ScopedAddress> (getBaseUrl());
}

FirmwareServerStandIn::~FirmwareServerStandIn()
{
    // The program's address is put back first, while the server still answers.
    address = nullptr;
    process.kill();
   #if JUCE_WINDOWS
    launcher = nullptr;
   #endif
}

#if JUCE_WINDOWS
 #include <windows.h>

bool FirmwareServerStandIn::startThroughLauncher (const juce::File& folder, const juce::String& mode)
{
    const auto given = juce::SystemStats::getEnvironmentVariable ("VASK_FIRMWARE_SERVER_LAUNCHER", {});

    if (given.isEmpty())
        return false;

    // The folder as the machine under Wine names it.
    using UnixName = char* (CDECL*) (LPCWSTR);
    // Only Wine's kernel32 exports this function; on real Windows the lookup gives null and the
    // caller starts Python directly.
    const auto unixName = (UnixName) (void*) ::GetProcAddress (::GetModuleHandleW (L"kernel32.dll"), "wine_get_unix_file_name");

    if (unixName == nullptr)
        return false;

    auto* name = unixName (folder.getFullPathName().toWideCharPointer());

    if (name == nullptr)
        return false;

    const auto root = juce::String::fromUTF8 (name);
    ::HeapFree (::GetProcessHeap(), 0, name);

    launcher = std::make_unique<juce::StreamingSocket>();

    if (! launcher->connect ("127.0.0.1", given.getIntValue(), 5000))
    {
        launcher = nullptr;
        // Still true: with a launcher named there is no fallback, and isRunning() tells of the
        // failure.
        return true;
    }

    const auto request = (root + "\t" + mode + "\n").toStdString();
    launcher->write (request.data(), (int) request.size());

    juce::String line;
    char c = 0;

    // The ten seconds apply to each byte, not to the whole line.
    while (launcher->waitUntilReady (true, 10000) == 1 && launcher->read (&c, 1, true) == 1 && c != '\n')
        line += c;

    if (line.startsWith ("PORT "))
        port = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();

    if (port > 0)
        address = std::make_unique<orvik::FirmwareServer::ScopedAddress> (getBaseUrl());

    return true;
}
#endif

juce::String FirmwareServerStandIn::control (const juce::String& path)
{
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (5000);

    if (auto stream = juce::URL (getBaseUrl() + path).createInputStream (options))
        return stream->readEntireStreamAsString();

    return {};
}

bool FirmwareServerStandIn::setMode (const juce::String& mode, const juce::String& onlyPathsEndingIn)
{
    // For example, mode "404" with ".xml" asks for "__mode/404?only=.xml".
    const auto scope = onlyPathsEndingIn.isEmpty() ? juce::String() : "?only=" + juce::URL::addEscapeChars (onlyPathsEndingIn, true);
    return control ("__mode/" + mode + scope) == "ok";
}

juce::StringArray FirmwareServerStandIn::getRequests()
{
    return juce::StringArray::fromLines (control ("__log"));
}

juce::String FirmwareServerStandIn::catalogue (std::initializer_list<std::array<juce::String, 4>> entries)
{
    juce::XmlElement root ("firmwares");

    for (const auto& e : entries)
    {
        auto* child = root.createNewChildElement ("firmware");
        child->setAttribute ("pid", e[0]);
        child->setAttribute ("name", e[1]);
        child->setAttribute ("version", e[2]);
        child->setAttribute ("fw", e[3]);
    }

    return root.toString();
}
