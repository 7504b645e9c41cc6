#include "FixedSizeWindow.h"

float scaleToFit (juce::Point<int> needed, juce::Rectangle<int> available)
{
    if (needed.x <= 0 || needed.y <= 0 || available.isEmpty())
        return 1.0f;

    return juce::jmin (1.0f, (float) available.getWidth() / (float) needed.x, (float) available.getHeight() / (float) needed.y);
}

void fitOnScreen (juce::Component& window, juce::Point<int> frame)
{
    auto& desktop = juce::Desktop::getInstance();

    const auto size = window.getBounds().getBottomRight() - window.getPosition();

    if (const auto* display = desktop.getDisplays().getPrimaryDisplay())
        if (const auto fit = scaleToFit (size + frame, display->userArea); fit < 1.0f)
        {
            // A window already on the desktop keeps its pixels through a change of scale, and
            // so would grow in the program's units: it is given its own size back.
            desktop.setGlobalScaleFactor (desktop.getGlobalScaleFactor() * fit);
            window.setSize (size.x, size.y);
        }
}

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
        const auto scale = peer->getPlatformScaleFactor() * (double) juce::Desktop::getInstance().getGlobalScaleFactor();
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
