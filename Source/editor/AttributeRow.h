#pragma once

#include "Buttons.h"
#include "AttributeBoxes.h"

/** The row of the four attribute boxes and their captions under the panel: it shows a control's
    description and reports which item of which box the user chose. It holds no rule of its own:
    what a box offers and what a choice changes are the model's (AttributeBoxes). Its boxes are
    children of the editor, placed in the editor's coordinates. */
class AttributeRow
{
public:
    AttributeRow();

    /** Makes the boxes and captions children of the editor. */
    void addTo (juce::Component& parent);

    /** Places the row: the boxes from x on the line y, the captions above them. */
    void layOut (int x, int y);

    /** Fills every box and caption from a control's description. */
    void show (const AttributeBoxes::Description& description);

    /** Fills one box (the value names after the message type changed, for instance). */
    void show (AttributeBoxes::Which which, const AttributeBoxes::Box& box);

    /** Empties and greys every box, its tooltip saying what to do. */
    void showNothing (const juce::String& tooltip);

    /** The user chose an item of a box (its index in what the box offers). */
    std::function<void (AttributeBoxes::Which, int item)> onChoice;

    MapComboBox& box (AttributeBoxes::Which which)          { return *boxes[(size_t) which]; }
    juce::Label& caption (AttributeBoxes::Which which)      { return *captions[(size_t) which]; }

private:
    std::array<std::unique_ptr<MapComboBox>, 4> boxes;
    std::array<std::unique_ptr<juce::Label>, 4> captions;
};
