#if defined (__linux__) || defined (__FreeBSD__) || defined (__OpenBSD__) || defined (__NetBSD__)
 // The framework's X declarations: its connection to the server and the lock around it.
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "QueuedXEvents.h"

#if JUCE_LINUX || JUCE_BSD
// The library's hook for the conversion of each event read from the wire into its queue
// (declared in its internal header, which does not mix with the framework's).
struct _xEvent;

extern "C"
{
    typedef Bool (*WireToEvent) (Display*, XEvent*, _xEvent*);
    WireToEvent XESetWireToEvent (Display*, int, WireToEvent);
}

namespace
{
    // The core event types (KeyPress = 2 up to LASTEvent; the framework's headers take the
    // name KeyPress for their own class) and the library's own conversions of them.
    constexpr int firstEventType = 2;
    WireToEvent libraryConversions[LASTEvent] {};
    Display* hookedDisplay = nullptr;
    QueuedXEvents* watching = nullptr;          // the message thread's
    std::atomic<bool> checkPosted { false };

    Bool convertAndNote (Display* display, XEvent* event, _xEvent* wire)
    {
        const auto type = reinterpret_cast<const unsigned char*> (wire)[0] & 0x7f;
        const auto convert = type < LASTEvent ? libraryConversions[type] : nullptr;
        const auto result = convert != nullptr ? convert (display, event, wire) : False;

        // One look after a read, however many events it brought.
        if (! checkPosted.exchange (true))
            juce::MessageManager::callAsync ([]
            {
                checkPosted = false;

                if (watching != nullptr)
                    watching->check();
            });

        return result;
    }

    Display* displayOf (juce::Component& window)
    {
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* peer = window.getPeer();

        if (system == nullptr || peer == nullptr || peer->getNativeHandle() == nullptr)
            return nullptr;

        return system->getDisplay();
    }
}
#endif

QueuedXEvents::QueuedXEvents (juce::Component& w) : window (w)
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = displayOf (window);

    if (display != nullptr && hookedDisplay == nullptr)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        for (int type = firstEventType; type < LASTEvent; ++type)
            libraryConversions[type] = XESetWireToEvent (display, type, convertAndNote);

        hookedDisplay = display;
        hooked = true;
    }

    watching = this;

    if (hooked)
        juce::MessageManager::callAsync ([] { if (watching != nullptr) watching->check(); });   // what was read before
    else
        startTimer (checkIntervalMs);
   #endif
}

QueuedXEvents::~QueuedXEvents()
{
    stopTimer();

   #if JUCE_LINUX || JUCE_BSD
    if (watching == this)
        watching = nullptr;

    if (hooked)
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        for (int type = firstEventType; type < LASTEvent; ++type)
            XESetWireToEvent (hookedDisplay, type, libraryConversions[type]);

        hookedDisplay = nullptr;
    }
   #endif
}

void QueuedXEvents::check()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* display = displayOf (window);

    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;

    // Only what the library has already read: no call here reads from the connection.
    if (XEventsQueued (display, QueuedAlready) == 0)
        return;

    static const auto wake = XInternAtom (display, "_ORVIK_QUEUED_EVENTS", False);
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    event.xclient.message_type = wake;
    event.xclient.format = 32;
    XSendEvent (display, event.xclient.window, False, NoEventMask, &event);
    XFlush (display);
   #endif
}
