#if defined (__linux__) || defined (__FreeBSD__) || defined (__OpenBSD__) || defined (__NetBSD__)
 // The framework's X declarations: its connection to the server and the lock around it.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "QueuedXEvents.h"

QueuedXEvents::QueuedXEvents (juce::Component& w) : window (w)
{
   #if JUCE_LINUX || JUCE_BSD
    startTimer (checkIntervalMs);
   #endif
}

QueuedXEvents::~QueuedXEvents()
{
    stopTimer();
}

void QueuedXEvents::timerCallback()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* peer = window.getPeer();

    if (system == nullptr || peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

    auto* display = system->getDisplay();

    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what the library has already read: no call here reads from the connection.
    if (XEventsQueued (display, QueuedAlready) == 0)
        return;

    static const auto wake = XInternAtom (display, "_ORVIK_QUEUED_EVENTS", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    event.xclient.message_type = wake;
    event.xclient.format = 32;
    XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    XFlush (display);
   #endif
}
