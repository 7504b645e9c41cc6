#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps input events from waiting in the X library's own queue.

    Whenever any X call waits for the server (a repaint's check for finished images, a
    sync), the library reads every event waiting on the connection into a queue of its own.
    The framework looks at the connection only: events already read wait there until another
    event arrives, so a button's release, read while the press was being painted, is not
    handled until the mouse moves again. While this object lives, the library tells it of
    every event it reads (its hook for turning the wire's events into its own); after each
    such read the message thread looks at the queue once and, when events wait in it, has
    the server send the window one event of its own (which the framework ignores), so that
    the framework reads and handles them all. Nothing runs while no event comes. Where the
    hook cannot be set, the queue is looked at every few milliseconds instead. Nothing on
    platforms without X. */
class QueuedXEvents : private juce::Timer
{
public:
    explicit QueuedXEvents (juce::Component& window);
    ~QueuedXEvents() override;

    /** How long an event can wait in the library's queue at most where the hook cannot be
        set, in milliseconds. */
    static constexpr int checkIntervalMs = 15;

    /** True while the library tells this object of the events it reads. */
    bool hearsReads() const noexcept        { return hooked; }

    /** Looks at the library's queue now (what the hook has run after a read). */
    void check();

private:
    void timerCallback() override           { check(); }

    juce::Component& window;
    bool hooked = false;
};
