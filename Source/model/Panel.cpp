#include "Panel.h"

namespace
{
    const std::vector<Panel::Control> pedalControls {
        { 32, "Sus", 704, 240, 30, 28, false },
        { 33, "Expr", 818, 240, 30, 28, false },
        { 34, "Pitch", 147, 222, 19, 49, false },
        { 35, "Mod", 212, 222, 19, 49, false },
    };

    const std::vector<Panel::Control> buttonControls {
        { 1, "Flip", 146, 54, 25, 25, false },  { 2, "R", 177, 54, 25, 25, false },
        { 3, "W", 208, 54, 25, 25, false },     { 4, "<<", 146, 92, 25, 25, false },
        { 5, ">>", 177, 92, 25, 25, false },    { 6, "Loop", 208, 92, 25, 25, false },
        { 7, "Stop", 146, 130, 25, 25, false }, { 8, "Play", 177, 130, 25, 25, false },
        { 9, "Rec", 208, 130, 25, 25, false },  { 10, "1<", 36, 135, 25, 25, true },
        { 11, "REC", 67, 135, 25, 25, false },  { 12, ">1", 36, 173, 25, 25, true },
        { 13, "SOLO", 67, 173, 25, 25, false }, { 14, "<<8", 36, 214, 25, 25, true },
        { 15, "MUTE", 67, 214, 25, 25, false }, { 16, "8>>", 36, 252, 25, 25, true },
        { 19, "Prog", 208, 17, 25, 25, false }, { 20, "Jog", 146, 17, 25, 25, false },
        { 23, "Master", 67, 252, 25, 25, true },
    };

    const std::vector<Panel::Control> keyControls {
        { 41, "Tran", 146, 179, 25, 25, true },
        { 42, "<Oct", 178, 179, 25, 25, true },
        { 43, "ave>", 207, 179, 25, 25, true },
    };
}

const std::vector<Panel::Control>& Panel::pedals()          { return pedalControls; }
const std::vector<Panel::Control>& Panel::buttons()         { return buttonControls; }
const std::vector<Panel::Control>& Panel::keyButtons()      { return keyControls; }

Panel::Entry Panel::entryOf (int id)
{
    for (const auto* controls : { &pedalControls, &buttonControls, &keyControls })
        for (const auto& c : *controls)
            if (c.id == id)
                return { c.label, c.disabled };

    return {};
}

juce::String Panel::controlName (int id)
{
    const std::pair<int, const char*> named[] = { { 17, "Mon" }, { 18, "Jog wheel" }, { 21, "Fader" }, { 31, "Keys" },
                                                  { 32, "Sustain pedal" }, { 33, "Expression pedal" },
                                                  { 34, "Pitch wheel" }, { 35, "Modulation wheel" } };

    for (const auto& [namedId, text] : named)
        if (namedId == id)
            return text;

    if (const auto entry = entryOf (id); entry.label.isNotEmpty())
        return entry.label;

    return "Control " + juce::String (id);
}
