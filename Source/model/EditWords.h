#pragma once

#include "AttributeBoxes.h"

/** An edit as a person writes it: a control by its number or by the name the editor shows, an
    attribute by its name in the map or its box's caption, a value by the name its box shows or
    by its number. What the tool's set command takes. */
namespace EditWords
{
    /** A control by its number ("8") or name ("Play", "Sustain pedal", "Sus"), letter case aside;
        0 for none. */
    int controlNamed (const juce::String& text);

    /** The edit "ATTRIBUTE=VALUE" makes of a control in the workspace's current map, as its
        boxes would make it ("chan=5", "Msg Type=CC", "value=Hold Pedal #1*(GM)", "octave=+2");
        refused with the reason where the boxes would not allow it. */
    juce::Result editFor (const Zelmo& workspace, int id, const juce::String& assignment, ControlEdit& edit);
}
