/*
 * Finds a drawing scale in the environment and sets it for the whole program. apply() calls
 * asked(), which tries the environment variable first and the X resources second. Both parsers
 * return 0 for "no answer", which passes the question on to the next source.
 */
#include "DesktopScale.h"

#include <cstdlib>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

int DesktopScale::ofGdkScale (const juce::String& value)
{
    const auto text = value.trim();

    if (text.isEmpty() || ! text.containsOnly ("0123456789"))
        return 0;

    // A 5 gives 0, no answer, and is not limited to 4 as a dpi is.
    const auto scale = text.getIntValue();
    return scale >= 1 && scale <= 4 ? scale : 0;
}

double DesktopScale::ofResources (const juce::String& resources)
{
    for (const auto& line : juce::StringArray::fromLines (resources))
    {
        const auto name = line.upToFirstOccurrenceOf (":", false, false).trim();

        if (name != "Xft.dpi" && name != "*.dpi" && name != "Xft*dpi")
            continue;

        const auto dpi = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();

        // 144 gives 1.5; 72 gives 0.75, raised to 1.0, which still counts as an answer.
        if (dpi > 0.0)
            return juce::jlimit (1.0, 4.0, dpi / 96.0);
    }

    return 0.0;
}

juce::String DesktopScale::resourcesOfDisplay()
{
   #if JUCE_LINUX
    // A connection of its own for a moment: the resources are read as they stand at the start.
    if (auto* display = XOpenDisplay (nullptr))
    {
        juce::String resources;

        // The text belongs to the display, so it is copied before XCloseDisplay() frees it.
        if (const auto* text = XResourceManagerString (display))
            resources = juce::String::fromUTF8 (text);

        XCloseDisplay (display);
        return resources;
    }
   #endif

    return {};
}

double DesktopScale::asked()
{
    // A GDK_SCALE of 1 is an answer too: Xft.dpi is then not looked at.
    if (const auto* gdk = std::getenv ("GDK_SCALE"))
        if (const auto scale = ofGdkScale (gdk); scale > 0)
            return scale;

    if (const auto scale = ofResources (resourcesOfDisplay()); scale > 0.0)
        return scale;

    return 1.0;
}

void DesktopScale::apply()
{
    auto& desktop = juce::Desktop::getInstance();
    const auto* primary = desktop.getDisplays().getPrimaryDisplay();

    if (primary == nullptr || primary->scale > 1.0)
        return;

    if (const auto scale = asked(); scale > 1.0)
        desktop.setGlobalScaleFactor ((float) scale);
}
