/*
 * Turns written words into the edit the editor's boxes would make. controlNamed finds the control;
 * editFor splits the assignment, finds the box by name, then looks for the value among the items
 * that box offers now. A value that is no item may still be a plain number. Either way the result
 * passes the same check as a choice made in the boxes, and nothing is applied here: the caller
 * gets the edit or a reason.
 */
#include "EditWords.h"

namespace EditWords
{

int controlNamed (const juce::String& text)
{
    const auto word = text.trim();

    // Digits alone are a number and are not tried as a name. This reaches controls off the panel
    // too, which the names below do not; "08" gives 8.
    if (word.containsOnly ("0123456789") && word.isNotEmpty())
        return Controls::row (word.getIntValue()) != nullptr ? word.getIntValue() : 0;

    // The first match in table order wins. A row without a label is kept from matching an empty
    // word.
    for (const auto& row : Controls::table())
        if (row.onPanel && (word.equalsIgnoreCase (row.userName()) || word.equalsIgnoreCase (row.shortName())
                            || (juce::String (row.label).isNotEmpty() && word.equalsIgnoreCase (row.label))))
            return row.id;

    return 0;
}

namespace
{
    /** A value as a message quotes it: on one line, a long one cut to its first 60 characters. */
    juce::String quotedValue (const juce::String& text)
    {
        juce::String shown;

        // Control characters are spelled out so that they cannot break the message: a line feed
        // becomes \x0a. A text of 61 characters shows 60, followed by its length.
        for (auto c : text.substring (0, 60))
            shown << (c < 0x20 ? "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2) : juce::String::charToString (c));

        return shown.quoted() + (text.length() > 60 ? " (" + juce::String (text.length()) + " characters)" : juce::String());
    }

    /** The box of a control showing an attribute, by its property's or its caption's name. */
    int boxNamed (const ControlRow& row, const juce::String& name)
    {
        // Finds a box even where the control does not carry it, so that editFor can tell an
        // unknown name from a setting this control lacks.
        for (size_t i = 0; i < row.boxes.size(); ++i)
            if (const auto* a = row.boxes[i].attribute;
                a != nullptr && (name.equalsIgnoreCase (a->property.toString()) || name.equalsIgnoreCase (a->caption)))
                return (int) i;

        return -1;
    }

    /** The item of a box that a value names: its text, its text after "N) ", or its number N. */
    int itemNamed (const AttributeBoxes::Box& box, const juce::String& value)
    {
        for (int i = 0; i < box.items.size(); ++i)
        {
            const auto& item = box.items[i];

            // For an item "5) Name", the whole text, "Name" and "5" all match. The number is
            // compared as text, so "05" does not.
            if (item.equalsIgnoreCase (value) || item.fromFirstOccurrenceOf (") ", false, false).equalsIgnoreCase (value)
                || (item.contains (")") && item.upToFirstOccurrenceOf (")", false, false).trim() == value))
                return i;
        }

        return -1;
    }
}

juce::Result editFor (const Zelmo& workspace, int id, const juce::String& assignment, ControlEdit& edit)
{
    const auto* row = Controls::row (id);

    if (row == nullptr)
        return juce::Result::fail ("there is no control " + juce::String (id));

    if (! assignment.contains ("="))
        return juce::Result::fail (quotedValue (assignment) + " is not ATTRIBUTE=VALUE");

    // Split at the first equals sign, so a value may hold others: "a=b=c" gives the name a and the
    // value b=c.
    const auto name = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    const auto which = boxNamed (*row, name);

    if (which < 0)
    {
        juce::StringArray names;

        for (const auto& slot : row->boxes)
            if (slot.carried)
                names.add (slot.attribute->property.toString());

        return juce::Result::fail (row->userName() + " has no " + quotedValue (name) + " setting (it has " + names.joinIntoString (", ") + ")");
    }

    const auto& slot = row->boxes[(size_t) which];

    if (! slot.carried)
        return juce::Result::fail (row->userName() + " has no " + juce::String (slot.attribute->caption) + " setting");

    // What the box offers now, in the current mode and for the control's present message type.
    const auto box = AttributeBoxes::describe (workspace, id)[(size_t) which];
    const auto item = itemNamed (box, value);

    // Items come before plain numbers: where one is numbered "5) ", the word 5 chooses it, and the
    // edit gets the number behind that item, which need not be 5.
    if (item >= 0)
    {
        const auto made = AttributeBoxes::editFor (workspace, id, (AttributeBoxes::Which) which, item);

        if (! made.has_value())
            return juce::Result::fail (row->userName() + ": " + quotedValue (value) + " cannot be chosen");

        edit = *made;
    }
    else if (value.isNotEmpty() && value.trimCharactersAtStart ("-").containsOnly ("0123456789"))
    {
        // Only a leading minus is accepted, so "+2" has to be the text of an item.
        edit = { id, slot.attribute->property, value.getIntValue() };
    }
    else
    {
        return juce::Result::fail (row->userName() + ": " + juce::String (slot.attribute->caption) + " has no choice " + quotedValue (value));
    }

    // The edit is already filled in when this refuses, so callers go by the result and not by what
    // edit holds.
    if (const auto allowed = Controls::checkAsTheBoxesDo (edit, (int) workspace.getCurrentCtMode()); allowed.failed())
        return juce::Result::fail (row->userName() + ": " + allowed.getErrorMessage());

    return juce::Result::ok();
}

} // namespace EditWords
