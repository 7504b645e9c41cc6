#pragma once

#include "tonsel.h"

#include <orvik_core/orvik_core.h>

/**
    Listens on the keyboard's MIDI input and tells, on the message thread, which controls of
    the panel the keyboard reported.

    The input callbacks only queue the message: per message kind, channel and number the
    latest is kept (a sweep of a wheel is hundreds of messages a second, of which the editor
    needs the last), and one update on the message thread reads the queue. The workspace and
    the components are touched on the message thread alone.
*/
class KeyboardFollower : private juce::MidiInputCallback,
                         private juce::AsyncUpdater,
                         private juce::Timer,
                         private orvik::MidiPortsListener
{
public:
    explicit KeyboardFollower (Zelmo& workspace);
    ~KeyboardFollower() override;

    /** On the message thread, for the messages that arrived since the last call: every
        control they came from, oldest first, and the one to select (0 for none). */
    std::function<void (const juce::Array<int>& reported, int toSelect)> onControls;

    /** On the message thread, for each message that arrived (the latest of its kind, channel
        and number since the last turn), with the control it would select (0 for none). */
    std::function<void (const juce::MidiMessage& message, int control)> onMessage;

    /** Which control is selected now (0 for none), so that a message shared by several
        controls keeps it selected. */
    std::function<int()> selectedControl;

    /** Listens on the input of this name (the keyboard's output carries the same name). While
        it is absent, tries again when a port comes (and, where the MIDI service announces
        nothing, every two seconds); while it is listed but does not open (another program
        holds it), tries again after two seconds, then after twice as long each time, up to
        half a minute, and at once when the ports change. An empty name stops. */
    void follow (const juce::String& portName);
    juce::String getFollowedName() const                { return portName; }

    /** Lets go of the keyboard's input (while the upgrader needs the ports), and takes it back. */
    void pause();
    void resume();

    bool isListening() const                            { return input != nullptr; }

    /** Why the last try to listen did not open the input; none when it did. */
    orvik::PortProblem getOpenProblem() const           { return openProblem; }

    /** The panel controls that send this message in the workspace's current mode, by
        identifier: the buttons, jog wheel and fader by the mode's rows (in Pro Tools by the
        current map), the pedals and wheels by their live rows, and the keys (31) for a note on
        their channel that no other control sends. Notes, controllers and programs match by
        channel and number, pitch bend by channel alone; other messages match nothing. */
    static juce::Array<int> controlsSending (const juce::MidiMessage& message, const Zelmo& workspace);

    /** Of the controls that send the same message, the one to select: the selected control
        when it is one of them (touching it again keeps it); else a pedal or wheel, as those are
        what a player moves while playing (the factory mapping leaves the modulation wheel and
        the master button on one controller, the pitch-bend wheel and the fader on pitch
        bend); else the lowest identifier. Clicking a control on the picture makes it the one
        that stays. */
    static int choose (const juce::Array<int>& matching, int selected);

    /** Hands a message to the follower as the input callback does (any thread). */
    void receive (const juce::MidiMessage& message);

    /** On the message thread: handles what has been received now rather than at the next
        turn of the message loop. */
    void deliverPending()                               { handleUpdateNowIfNeeded(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override   { receive (message); }
    void handleAsyncUpdate() override;
    void timerCallback() override;
    void midiPortsChanged() override;
    void open();

    Zelmo& workspace;
    juce::String portName;
    bool paused = false;
    std::unique_ptr<orvik::MidiInputPort> input;
    orvik::PortProblem openProblem;
    int retryMs = 0;

    std::mutex lock;
    std::vector<juce::MidiMessage> pending;     // at most one per kind, channel and number, oldest first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardFollower)
};
