/*
 * Runs a Python script as a child process and talks to it over HTTP on the loopback address. The
 * constructor learns the port from the script's first line of output and only then redirects the
 * firmware server address. The control calls steer and query the script through paths that begin
 * with two underscores.
 */
#include "FirmwareServerStandIn.h"

#ifndef VASK_TEST_SUPPORT_DIR
 #error "VASK_TEST_SUPPORT_DIR must name the folder of the test support files"
#endif

FirmwareServerStandIn::FirmwareServerStandIn (const juce::File& folder, const juce::String& mode)
{
    const auto script = juce::File (VASK_TEST_SUPPORT_DIR).getChildFile ("firmware_server.py");

    if (! process.start (juce::StringArray { "python3", script.getFullPathName(), "--root",
                                             folder.getFullPathName(), "--mode", mode }))
        return;

    // The first line it prints is "PORT <n>".
    juce::String line;
    char c = 0;

    // Blocks until a whole line has come or the output closes; a script that ends early leaves
    // port at 0.
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;

    if (line.startsWith ("PORT "))
        port = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();

    if (port > 0)
        address = std::make_unique<orvik::FirmwareServer::ScopedAddress> (getBaseUrl());
}

FirmwareServerStandIn::~FirmwareServerStandIn()
{
    // The redirection ends first, so the program's address does not point at a killed server.
    address = nullptr;
    process.kill();
}

juce::String FirmwareServerStandIn::control (const juce::String& path)
{
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (5000);

    if (auto stream = juce::URL (getBaseUrl() + path).createInputStream (options))
        return stream->readEntireStreamAsString();

    // An empty text stands for a failed request, so setMode then returns false.
    return {};
}

bool FirmwareServerStandIn::setMode (const juce::String& mode, const juce::String& onlyPathsEndingIn)
{
    // Escaped as a parameter, so an & in the text cannot start a second one.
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
