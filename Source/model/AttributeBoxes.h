#pragma once

#include "tonsel.h"

#include <array>
#include <optional>

/** What the editor's four attribute boxes offer for a control of the workspace's current map:
    worked out here, in one place, from the workspace and the control's node alone. The editor
    copies it into its boxes, `tonsel-cli show` prints it, and tests read it, so they agree by
    construction. */
namespace AttributeBoxes
{
    /** The boxes in the order the description holds them. */
    enum Which { typeBox, channelBox, valueBox, optionBox };

    /** One box: its caption, whether it can be changed (and when not, why), its items with the
        number behind each where the box maps items to numbers, and the item selected. */
    struct Box
    {
        juce::String caption;
        bool enabled = false;
        juce::String tooltip;
        juce::StringArray items;
        juce::Array<int> values;
        int selected = -1;

        /** The selected item's text, or an empty text when none is selected. */
        juce::String selectedText() const;
    };

    using Description = std::array<Box, 4>;

    /** The kind the panel gives a control (its row's), which decides what its boxes list: the
        keys, a pedal or wheel, the jog wheel, the fader, else a button (the Master button 23 too). */
    CtKind kindOnThePanel (int id);

    /** The boxes of a control (its node in the workspace's current map) in the current mode. */
    Description describe (const Zelmo& workspace, const juce::ValueTree& control);

    /** The boxes of the control with this identifier in the workspace's current map; all off
        when the map has no such control. */
    Description describe (const Zelmo& workspace, int id);

    /** What the boxes show for every control of the panel in the workspace's current map, one
        line each in identifier order: its number, name, kind and each box as "caption: item"
        (the option box only where it has a selection), greyed controls marked. */
    juce::StringArray describeMap (const Zelmo& workspace);

    /** The edit that choosing an item of a box makes: the inverse of describe. Nothing for a
        box the control does not carry or an item the box does not offer. */
    std::optional<ControlEdit> editFor (const Zelmo& workspace, int id, Which box, int item);

    /** Chooses an item of a box of a control in the workspace's current map, as the editor's
        boxes do: the workspace applies the edit (the map and the live tables together). */
    juce::Result apply (Zelmo& workspace, int id, Which box, int item);
}
