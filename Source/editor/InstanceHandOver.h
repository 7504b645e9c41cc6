#pragma once

#include <juce_events/juce_events.h>

/** Hands a second start of the program over to the running one in the same desktop session:
    the same user, the same runtime folder and the same display. A start on another display or
    in another session is a program of its own. On Linux a local socket in the session's
    runtime folder, named after the display, carries it (the framework's own lock is one per
    machine, and its hand-over is not implemented there); elsewhere the framework's is used. */
class InstanceHandOver
{
public:
    /** Listens for later starts; each one's command line reaches the callback on the message thread. */
    explicit InstanceHandOver (std::function<void (const juce::String&)> onAnotherInstance);
    ~InstanceHandOver();

    bool isListening() const;

    /** Whether this platform hands over through this class (else through the framework). */
    static bool isSupported();

    /** Sends the command line to the running instance of this session; false when none is
        listening there, or what listens is not this user's. */
    static bool handToRunningInstance (const juce::String& commandLine);

    /** Where the running instance of this session listens. */
    static juce::String socketPath();

    /** The display this process shows its windows on, as a file name part: "1" for ":1.0",
        the Wayland display's name without one, "none" without either. */
    static juce::String displayKey();

    /** The name the program is known by for the hand-over: "Tonsel", or another for a program
        that must never hand over to it (or take over from it). Set before the first start. */
    static juce::String& identity();

private:
    class Listener;
    std::unique_ptr<Listener> listener;
};
