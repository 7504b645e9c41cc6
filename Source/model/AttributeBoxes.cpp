/*
 * Joins a control's row in the table of controls, which says what its four boxes are, with the
 * control's node, which holds its values. describe turns the two into captions, items and a
 * selection; editFor goes the other way, from an item's index to a property and a number. Both ask
 * the attribute for its items with the same id, mode, node and tables, so an index means the same
 * item in each. apply adds the check of what the boxes allow and hands the edit to the workspace.
 */
#include "AttributeBoxes.h"

namespace AttributeBoxes
{

juce::String Box::selectedText() const
{
    return juce::isPositiveAndBelow (selected, items.size()) ? items[selected] : juce::String();
}

CtKind kindOnThePanel (int id)
{
    const auto* row = Controls::row (id);
    // An identifier without a row counts as a button.
    return row != nullptr ? CtKind (row->panelKind) : CtKind (CtKind::button);
}

Description describe (const Zelmo& workspace, const juce::ValueTree& control)
{
    Description d;
    const auto id = (int) control[Tags::id];
    const auto* row = Controls::row (id);

    // The untouched description has four disabled boxes with no items and nothing selected.
    if (row == nullptr)
        return d;

    const auto mode = (int) workspace.getCurrentCtMode();
    const AttributeContext context { id, mode, control, workspace.tables() };

    for (size_t i = 0; i < d.size(); ++i)
    {
        const auto& slot = row->boxes[i];
        auto& box = d[i];

        // A slot without an attribute leaves its box blank, but keeps its place so that Which
        // still indexes the array.
        if (slot.attribute == nullptr)
            continue;

        const auto& attribute = *slot.attribute;
        box.caption = attribute.caption;
        box.enabled = Controls::editableIn (slot, mode);

        // A greyed box says why: a mode that fixes what its buttons send, or a setting this
        // control does not have.
        if (! box.enabled)
            box.tooltip = row->fixedByMode (mode) ? "Fixed in " + CtMode (mode).getName() + " mode - choose User Defined to edit"
                                                  : box.caption + " does not apply to this control";

        // A greyed box is given its items too. One the control does not carry has no value to look
        // up, so it selects nothing.
        attribute.offer (context, box.items, box.values);
        box.selected = slot.carried ? attribute.selectedItem (context) : -1;
    }

    return d;
}

Description describe (const Zelmo& workspace, int id)
{
    const auto control = workspace.getCurrentMap().getControlById (id);
    return control.isValid() ? describe (workspace, control) : Description();
}

juce::StringArray describeMap (const Zelmo& workspace)
{
    // A box with nothing selected prints a dash, as in "Channel: -".
    auto field = [] (const Box& box)
    {
        return box.caption + ": " + (box.selectedText().isNotEmpty() ? box.selectedText() : juce::String ("-"));
    };

    juce::StringArray lines;

    for (const auto& row : Controls::table())
    {
        if (! row.onPanel)
            continue;

        const auto boxes = describe (workspace, row.id);
        // The padding keeps the columns aligned: 5 becomes " 5" beside 12. A longer text is not
        // cut but pushes the rest of its line to the right.
        auto line = juce::String (row.id).paddedLeft (' ', 2) + "  " + row.shortName().paddedRight (' ', 9) + " "
                    + CtKind (row.kind).getSlug().paddedRight (' ', 16)
                    + field (boxes[typeBox]).paddedRight (' ', 28)
                    + field (boxes[channelBox]).paddedRight (' ', 13)
                    + field (boxes[valueBox]).paddedRight (' ', 36);

        if (boxes[optionBox].selected >= 0)
            line << field (boxes[optionBox]);

        if (row.greyed)
            line << "  (not editable)";

        lines.add (line.trimEnd());
    }

    return lines;
}

std::optional<ControlEdit> editFor (const Zelmo& workspace, int id, Which which, int item)
{
    const auto* row = Controls::row (id);
    const auto control = workspace.getCurrentMap().getControlById (id);

    // All three are tested before the slot is indexed, since which may be a number cast to the
    // enum.
    if (row == nullptr || ! control.isValid() || ! juce::isPositiveAndBelow ((int) which, (int) row->boxes.size()))
        return {};

    const auto& slot = row->boxes[(size_t) which];

    if (slot.attribute == nullptr || ! slot.carried)
        return {};

    juce::StringArray items;
    juce::Array<int> values;
    // The items are worked out afresh, so item must be an index into the list for the present mode
    // and the node's present values; one taken before a change may mean something else.
    slot.attribute->offer ({ id, (int) workspace.getCurrentCtMode(), control, workspace.tables() }, items, values);

    if (! juce::isPositiveAndBelow (item, items.size()))
        return {};

    return ControlEdit { id, slot.attribute->property, slot.attribute->valueOfItem (item, values) };
}

juce::Result apply (Zelmo& workspace, int id, Which which, int item)
{
    const auto edit = editFor (workspace, id, which, item);

    if (! edit.has_value())
        return juce::Result::fail (Controls::row (id) != nullptr ? Controls::row (id)->userName() + ": that box has no such choice"
                                                                : "There is no control " + juce::String (id));

    // An edit exists only where the row does, so the row is used without another test.
    if (const auto allowed = Controls::checkAsTheBoxesDo (*edit, (int) workspace.getCurrentCtMode()); allowed.failed())
        return juce::Result::fail (Controls::row (id)->userName() + ": " + allowed.getErrorMessage());

    return workspace.apply (*edit);
}

} // namespace AttributeBoxes
