#pragma once

#include <juce_events/juce_events.h>

/**
    The quit requests that come as signals (SIGTERM from a logout or a service manager, SIGINT
    from Ctrl+C in the terminal, SIGHUP when the terminal goes) are handed to the message thread
    as the desktop's quit request, instead of ending the program where it stands. On Linux the
    handler writes a byte into a pipe that the message loop watches (it is watched inside modal
    loops and the upgrader's waits too), so nothing runs until a signal comes; elsewhere the
    handler sets a flag that a timer looks at. While it lives, the three signals are caught;
    the framework's own Ctrl+C handling is replaced.
*/
class QuitSignals : private juce::Timer
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequested);
    ~QuitSignals() override;

private:
    void timerCallback() override;
    void takeSignals();

    std::function<void()> onQuitRequested;
};
