#pragma once

#include <juce_events/juce_events.h>

/** Hands a second start of the program over to the running one. The framework's own
    hand-over is not implemented on Linux, so there a per-user local socket carries it. */
class InstanceHandOver
{
public:
    /** Listens for later starts; each one's command line reaches the callback on the message thread. */
    explicit InstanceHandOver (std::function<void (const juce::String&)> onAnotherInstance);
    ~InstanceHandOver();

    bool isListening() const;

    /** Sends the command line to a running instance; false when none is listening. */
    static bool handToRunningInstance (const juce::String& commandLine);

    /** Where the running instance listens. */
    static juce::String socketPath();

    /** The name the program is known by for the hand-over: "Tonsel", or another for a program
        that must never hand over to it (or take over from it). Set before the first start. */
    static juce::String& identity();

private:
    class Listener;
    std::unique_ptr<Listener> listener;
};
