#pragma once

#include <cmath>
#include <functional>
#include <map>

#include <juce_gui_basics/juce_gui_basics.h>

/** The contrast of a colour against another, as WCAG 2 counts it: 1 (none) to 21. */
inline double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    {
        const auto linear = [] (float v) { return v <= 0.03928f ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen()) + 0.0722 * linear (c.getFloatBlue());
    };

    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** How well the text of an area of a rendered window reads: what lies behind it is the
    colour most of the area has, the text the pixel that stands out from it most (the cores of
    the glyphs). 1 for an area with nothing drawn on its background. */
inline double contrastOfArea (const juce::Image& image, juce::Rectangle<int> area)
{
    area = area.getIntersection (image.getBounds());
    std::map<juce::uint32, int> counts;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[pixels.getPixelColour (x, y).withAlpha (1.0f).getARGB()];

    if (counts.empty())
        return 1.0;

    auto behind = counts.begin()->first;

    for (const auto& [colour, n] : counts)
        if (n > counts[behind])
            behind = colour;

    auto best = 1.0;

    for (const auto& [colour, n] : counts)
        best = std::max (best, contrastRatio (juce::Colour (behind), juce::Colour (colour)));

    return best;
}

/** The texts of a window that read with less than the given contrast: every label, button,
    box, text field and list row that is shown and can be used, rendered as the window draws
    it. Each is named with its text and the contrast found. */
inline juce::StringArray textsOfLowContrast (juce::Component& window, double atLeast = 4.5)
{
    const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    juce::StringArray low;

    const auto check = [&] (const juce::String& what, juce::Rectangle<int> area)
    {
        // Inside any outline, focus ring and rounded corner, where the text is: the corners
        // would show what lies behind the component itself.
        const auto inset = juce::jmax (3, area.getHeight() / 4);
        const auto contrast = contrastOfArea (image, area.reduced (juce::jmax (7, inset), inset));

        if (contrast < atLeast)
            low.add (what.quoted() + ": " + juce::String (contrast, 2) + ":1");
    };

    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        // The window checked counts as shown; inside it, only what is visible and can be used.
        if ((! c.isVisible() && &c != &window) || ! c.isEnabled())
            return;

        const auto area = window.getLocalArea (&c, c.getLocalBounds());

        if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText().trim().isNotEmpty())
            check (label->getText(), area);
        else if (auto* button = dynamic_cast<juce::Button*> (&c); button != nullptr && button->getButtonText().isNotEmpty())
            check (button->getButtonText(), dynamic_cast<juce::ToggleButton*> (&c) != nullptr ? area.withTrimmedLeft (area.getHeight()) : area);
        else if (auto* field = dynamic_cast<juce::TextEditor*> (&c); field != nullptr && field->getText().isNotEmpty())
            check (field->getText(), area);
        else if (auto* progress = dynamic_cast<juce::ProgressBar*> (&c))
            check ("progress", area.withSizeKeepingCentre (36, area.getHeight()));

        if (auto* list = dynamic_cast<juce::ListBox*> (&c))
            for (int row = 0; list->getModel() != nullptr && row < list->getModel()->getNumRows(); ++row)
                if (auto rowArea = list->getRowPosition (row, true); list->getLocalBounds().contains (rowArea))
                    check ("row " + juce::String (row), window.getLocalArea (list, rowArea));

        for (auto* child : c.getChildren())
            walk (*child);
    };

    walk (window);
    return low;
}
