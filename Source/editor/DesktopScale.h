#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The scale the desktop asks for in the ways the framework does not read (it follows the
    settings daemon's window scaling factor, XSETTINGS, itself): GTK's GDK_SCALE, a whole number,
    and the X resource Xft.dpi over 96, which desktops without a settings daemon set. */
namespace DesktopScale
{
    /** GDK_SCALE's value as GTK reads it: a whole number from 1 to 4; 0 when it says none. */
    int ofGdkScale (const juce::String& value);

    /** The scale that Xft.dpi in these X resources (the root window's RESOURCE_MANAGER text)
        asks for, dpi / 96, from 1 to 4; 0 when they do not say. */
    double ofResources (const juce::String& resources);

    /** The X resources of the display the program runs on; empty where there are none. */
    juce::String resourcesOfDisplay();

    /** What the desktop asks for beyond the framework's own scale: GDK_SCALE where it is set,
        else Xft.dpi; 1 when neither says. */
    double asked();

    /** Before the first window: where the framework's own scale of the primary screen is 1 and
        the desktop asks for more in another way, the program is drawn at that scale. */
    void apply();
}
