/*
 * On X11 this brings the window to the given size and then writes equal minimum and maximum sizes
 * into its hints over a short-lived connection of its own. Without a size, a native window or a
 * connection it gives up quietly, and on other platforms it does nothing.
 */
#include "FixedSizeWindow.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

void keepFixedSize (juce::Component& window, juce::Point<int> size)
{
    if (size.x <= 0 || size.y <= 0)
        return;

    if (window.getWidth() != size.x || window.getHeight() != size.y)
        window.setSize (size.x, size.y);

    auto* peer = window.getPeer();

    if (peer == nullptr || peer->getNativeHandle() == nullptr)
        return;

    // Any client may set a window's hints: a connection of our own keeps clear of the framework's.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return;

    if (auto* hints = XAllocSizeHints())
    {
        // Hints count physical pixels, while JUCE sizes are logical: 640 at a scale of 1.5 is
        // written as 960.
        const auto scale = peer->getPlatformScaleFactor();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = juce::roundToInt (size.x * scale);
        hints->min_height = hints->max_height = juce::roundToInt (size.y * scale);
        XSetWMNormalHints (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), hints);
        XFree (hints);
    }

    XSync (display, False);
    XCloseDisplay (display);
}
#else
void keepFixedSize (juce::Component&, juce::Point<int>) {}
#endif
