#pragma once

#include "Buttons.h"

/** Filling the editor's four attribute boxes for the selected control: each function fills
    its box with the choices the control has in the current mode and returns the index to
    select (-1: none). */
namespace AttributeBoxes
{
    /** What filling a box needs to know of the selected control. */
    struct Context
    {
        MappableButton& control;
        int id, mode;
        bool isPiano, pedal, mackie;
        int code, kind;
        const juce::uint8* pedalRow;
    };

    int fillType (MapComboBox& box, const Context& c);
    int fillChannel (MapComboBox& box, const Context& c);
    int fillValue (MapComboBox& box, const Context& c);
    int fillOption (MapComboBox& box, const Context& c);
}
