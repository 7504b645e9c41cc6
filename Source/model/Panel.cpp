#include "Panel.h"

#include <vask_vocabulary/vask_vocabulary.h>

namespace
{
    /** The rows of the table of controls the picture places with a name under them, of one kind or not of it. */
    std::vector<Panel::Control> placedControls (bool pedals)
    {
        std::vector<Panel::Control> placed;

        for (const auto& row : Controls::table())
            if (row.onPanel && juce::String (row.label).isNotEmpty() && (row.kind == CtKind::pedalAndWheel) == pedals)
                placed.push_back ({ row.id, row.label, row.place.x, row.place.y, row.place.width, row.place.height, row.greyed });

        return placed;
    }

    // The keys' transposition and octave buttons are drawn on the picture but send nothing of their own.
    const std::vector<Panel::Control> keyControls {
        { 41, "Tran", 146, 179, 25, 25, true },
        { 42, "<Oct", 178, 179, 25, 25, true },
        { 43, "ave>", 207, 179, 25, 25, true },
    };
}

const std::vector<Panel::Control>& Panel::pedals()
{
    static const auto controls = placedControls (true);
    return controls;
}

const std::vector<Panel::Control>& Panel::buttons()
{
    static const auto controls = placedControls (false);
    return controls;
}

const std::vector<Panel::Control>& Panel::keyButtons()      { return keyControls; }

Panel::Entry Panel::entryOf (int id)
{
    if (const auto* row = Controls::row (id))
        return { row->label, row->greyed };

    for (const auto& c : keyControls)
        if (c.id == id)
            return { c.label, c.disabled };

    return {};
}

juce::String Panel::controlName (int id)
{
    if (const auto* row = Controls::row (id))
        return row->userName();

    if (const auto entry = entryOf (id); entry.label.isNotEmpty())
        return entry.label;

    return "Control " + juce::String (id);
}
