// tonsel-cli monitor: what the keyboard sends, each message with the control the editor would
// select for it, through the editor's own follower (so a keyboard unplugged and plugged back
// is listened to again, as in the editor).

#include "CliCommon.h"
#include "KeyboardFollower.h"
#include "Panel.h"

#include <atomic>
#include <csignal>

namespace cli
{

namespace
{
    // Shared between the signal handler and the loop in monitor(), which reads it between turns of
    // the message loop.
    std::atomic<bool> monitorStopAsked { false };

    // Only sets the flag, because very little is allowed inside a signal handler; printing and
    // cleaning up are left to monitor(). C linkage is what std::signal expects of a handler.
    extern "C" void onStopSignal (int)
    {
        monitorStopAsked = true;
    }

    // The common form behind both the text and the JSON output. A number of -1 means that the
    // message has none, only a value.
    struct Described
    {
        juce::String kind;
        int channel = 0, number = -1, value = 0;
    };

    Described describe (const juce::MidiMessage& m)
    {
        // JUCE counts a note-on with velocity 0 as a note-off, so such a message fails this test
        // and is shown as "note off".
        if (m.isNoteOn())           return { "note on", m.getChannel(), m.getNoteNumber(), m.getVelocity() };
        if (m.isNoteOff())          return { "note off", m.getChannel(), m.getNoteNumber(), m.getVelocity() };
        if (m.isController())       return { "controller", m.getChannel(), m.getControllerNumber(), m.getControllerValue() };
        if (m.isProgramChange())    return { "program change", m.getChannel(), -1, m.getProgramChangeNumber() };
        if (m.isPitchWheel())       return { "pitch bend", m.getChannel(), -1, m.getPitchWheelValue() };
        return { "other", m.getChannel(), -1, 0 };
    }

    // Controller 7 with value 100 on channel 1 and no matching control gives "(no control)
    // controller ch 1  7 100".
    juce::String lineFor (const juce::MidiMessage& m, int control)
    {
        const auto d = describe (m);
        auto text = (control > 0 ? Panel::controlName (control) : juce::String ("(no control)")) + "  " + d.kind
                    + " ch " + juce::String (d.channel) + "  ";

        if (d.number >= 0)
            text << d.number << " " << d.value;
        else
            text << d.value;

        return text;
    }

    juce::String jsonFor (const juce::MidiMessage& m, int control)
    {
        const auto d = describe (m);
        auto* one = new juce::DynamicObject();
        one->setProperty ("control", control);
        one->setProperty ("name", control > 0 ? juce::var (Panel::controlName (control)) : juce::var());
        one->setProperty ("kind", d.kind);
        one->setProperty ("channel", d.channel);

        // The key is left out for messages without a number, so a reader of the JSON never meets
        // the internal -1.
        if (d.number >= 0)
            one->setProperty ("number", d.number);

        one->setProperty ("value", d.value);
        one->setProperty ("bytes", juce::String::toHexString (m.getRawData(), m.getRawDataSize()));
        // The last argument puts the object on a single line, so each message is one line of
        // output.
        return juce::JSON::toString (juce::var (one), true);
    }
}

namespace
{
    /** The signals that end the listening: Ctrl+C, the system's request to end and, where there
        is one, a closed terminal. */
    std::vector<int> stopSignals()
    {
       #ifdef SIGHUP
        return { SIGINT, SIGTERM, SIGHUP };
       #else
        return { SIGINT, SIGTERM };
       #endif
    }
}

Status monitor (ProgramContext& context, Arguments& args, const Output& io)
{
    const auto json = args.flag ("--json");
    const auto port = args.option ("--port");
    const auto modeText = args.option ("--mode");
    const auto file = args.option ("--file");
    const auto mode = modeText.has_value() ? modeOf (*modeText) : -1;

    if (const auto wrong = args.leftOver ("monitor"); wrong.isNotEmpty())
        return usageError (io, wrong, "monitor");

    if (modeText.has_value() && mode < 0)
        return usageError (io, noSuchMode (*modeText), "monitor");

    if (modeText.has_value() && file.has_value())
        return usageError (io, "give --mode or --file, not both", "monitor");

    auto status = failed;
    const auto chosen = chooseTarget (port, std::nullopt, io, status);

    if (! chosen.has_value())
        return status;

    const auto ownWorkspace = toolWorkspace (context);
    auto& workspace = *ownWorkspace;

    if (file.has_value())
    {
        const auto loaded = openMappingWarning (workspace, *file, io);

        if (loaded.failed())
            return io.error (loaded.getErrorMessage()), failed;
    }
    else if (mode >= 0)
    {
        workspace.setCtMode (CtMode (mode));
    }

    KeyboardFollower follower (workspace);
    int selected = 0;
    follower.selectedControl = [&selected] { return selected; };
    follower.onMessage = [&] (const juce::MidiMessage& m, int control)
    {
        if (control > 0)
            selected = control;

        io.record (json ? jsonFor (m, control) : lineFor (m, control));
    };

    follower.follow (chosen->port);

    if (! follower.isListening())
        return io.error (follower.getOpenProblem().describe (chosen->port)), failed;

    // Ctrl+C, the system's request to end and a closed terminal end the listening alike, from
    // before the line that says so.
    monitorStopAsked = false;

    for (const auto number : stopSignals())
        std::signal (number, onStopSignal);

    io.say ("Listening to " + chosen->port + " in " + workspace.getCurrentCtMode().getName() + " mode; Ctrl+C ends.");

    bool listening = true;

    // Output that can no longer be written (a closed pipe, a full disk) ends the listening, and
    // so does a reader that went away while the keyboard was quiet.
    while (! monitorStopAsked && io.out.good() && ! Output::readerGone())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        if (follower.isListening() != listening)
        {
            listening = follower.isListening();
            io.say (chosen->port + (listening ? ": listening again." : ": gone; waiting for it to come back."));
        }
    }

    for (const auto number : stopSignals())
        std::signal (number, SIG_DFL);

    // A reader gone ends the listening as it ends every data command: quietly, by the signal
    // of a closed pipe.
    if (Output::readerGone())
    {
       #ifdef SIGPIPE
        std::signal (SIGPIPE, SIG_DFL);
        std::raise (SIGPIPE);
       #else
        return failed;
       #endif
    }

    return done;
}

} // namespace cli
