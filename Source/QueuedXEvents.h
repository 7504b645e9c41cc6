#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps input events from waiting in the X library's own queue.

    Whenever any X call waits for the server (a repaint's check for finished images, a
    sync), the library reads every event waiting on the connection into a queue of its own.
    The framework looks at the connection only: events already read wait there until another
    event arrives, so a button's release, read while the press was being painted, is not
    handled until the mouse moves again. While this object lives it looks at that queue on
    the message thread every few milliseconds and, when events wait in it, has the server
    send the window one event of its own (which the framework ignores), so that the
    framework reads and handles them all. Nothing on platforms without X. */
class QueuedXEvents : private juce::Timer
{
public:
    explicit QueuedXEvents (juce::Component& window);
    ~QueuedXEvents() override;

    /** How long an event can wait in the library's queue at most, in milliseconds. */
    static constexpr int checkIntervalMs = 15;

private:
    void timerCallback() override;

    juce::Component& window;
};
