// The editor with a simulated Tonvela 5S (Harmek III) attached through the virtual MIDI
// service, and the firmware server address given on the command line, so the whole program
// can be tried on a machine without a keyboard or a MIDI service. Start it with scripts/simulate.

#include "Main.h"
#include "support/SimulatedKeyboard.h"

class SimulatorApp : public MainApp
{
public:
    bool moreThanOneInstanceAllowed() override     { return true; }
    juce::String windowTitle() override             { return MainApp::windowTitle() + " - Simulator"; }

    void initialise (const juce::String& commandLine) override
    {
        service = std::make_unique<orvik::VirtualMidiService>();
        keyboard = std::make_unique<SimulatedKeyboard> (*service, 135);
        keyboard->setUpgradeDelayMs (1500);
        orvik::MidiPorts::installForTesting (service.get());

        const auto args = getCommandLineParameterArray();
        const auto url = args.indexOf ("--firmware-url");

        if (url >= 0 && args[url + 1].startsWith ("http://127.0.0.1:"))
            orvik::FirmwareServer::setBaseUrlForTesting (args[url + 1]);

        MainApp::initialise (commandLine);
    }

    void shutdown() override
    {
        MainApp::shutdown();
        orvik::MidiPorts::installForTesting (nullptr);
        keyboard = nullptr;
        service = nullptr;
    }

private:
    std::unique_ptr<orvik::VirtualMidiService> service;
    std::unique_ptr<SimulatedKeyboard> keyboard;
};

START_JUCE_APPLICATION (SimulatorApp)
