#include "FixedSizeWindow.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

void askWindowManagerForFixedSize (juce::Component& window)
{
    auto* peer = window.getPeer();

    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

    // Any client may set a window's hints: a connection of our own keeps clear of the framework's.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    if (auto* hints = XAllocSizeHints())
    {
        const auto size = peer->getBounds() * peer->getPlatformScaleFactor();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = size.getWidth();
        hints->min_height = hints->max_height = size.getHeight();
        XSetWMNormalHints (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), hints);
        XFree (hints);
    }

    XSync (display, False);
    XCloseDisplay (display);
}
#else
void askWindowManagerForFixedSize (juce::Component&) {}
#endif
