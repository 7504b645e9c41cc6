#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The panel's controls as the picture places them and names them: what the editor draws,
    what the tool prints and what a user calls each control. No component is made. */
struct Panel
{
    /** A control with a name under it on the picture, where it sits (in the picture's
        coordinates) and whether it is greyed out as not editable. */
    struct Control
    {
        int id;
        const char* label;
        int x, y, width, height;
        bool disabled;
    };

    /** The pedals and wheels, the buttons, and the keys' transposition and octave buttons. */
    static const std::vector<Control>& pedals();
    static const std::vector<Control>& buttons();
    static const std::vector<Control>& keyButtons();

    /** What the picture shows for a control: the name under it ("Sus", "Flip"; none for the
        keys, the jog wheel, the fader and Mon) and whether it is greyed out as not editable. */
    struct Entry { juce::String label; bool greyed = false; };
    static Entry entryOf (int id);

    /** A control's name as a user calls it: its label on the panel, or what it is where the
        panel shows a picture ("Pitch wheel", "Jog wheel", "Fader", "Keys"). */
    static juce::String controlName (int id);
};
