#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Every visible label inside a component (a box's text included) whose text its area does not
    show whole, laid out as the label draws it (its font, lines and narrowest squeeze); each as
    "text" -> what is shown. The layout is the same at every desktop scale, as text and area grow
    together. */
inline juce::StringArray textsCutOff (juce::Component& root)
{
    juce::StringArray cut;
    const auto visibleCharacters = [] (const juce::String& s) { return s.removeCharacters (" \t\r\n"); };

    // The component checked counts as shown; inside it, only what is visible.
    std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
    {
        if (! c.isVisible() && &c != &root)
            return;

        // A box with nothing chosen draws its own text in its label's place.
        const auto* box = dynamic_cast<juce::ComboBox*> (c.getParentComponent());
        const auto shownByBox = box != nullptr && box->getSelectedId() == 0 && box->getText().isEmpty();

        if (auto* label = dynamic_cast<juce::Label*> (&c))
        {
            const auto text = shownByBox ? (box->getNumItems() == 0 ? box->getTextWhenNoChoicesAvailable() : box->getTextWhenNothingSelected())
                                         : label->getText();
            const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds()).toFloat();
            const auto font = label->getLookAndFeel().getLabelFont (*label);
            juce::GlyphArrangement shown;
            shown.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                 label->getJustificationType(), juce::jmax (1, (int) (area.getHeight() / font.getHeight())),
                                 label->getMinimumHorizontalScale());
            juce::String drawn;

            for (int i = 0; i < shown.getNumGlyphs(); ++i)
                drawn += shown.getGlyph (i).getCharacter();

            if (visibleCharacters (drawn) != visibleCharacters (text))
                cut.add (text.quoted() + " -> " + drawn.quoted());
        }

        for (auto* child : c.getChildren())
            walk (*child);
    };

    walk (root);
    return cut;
}
