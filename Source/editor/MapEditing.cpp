/*
 * Carries out the editor's commands on the selected controls: each reads the selection through the
 * view when it runs, changes the workspace and, as a rule, says the outcome in the status line.
 * Changes to several controls are gathered as a list of edits, checked one by one against the
 * current mode, and handed to the workspace in a single call. Paste and numbering give up at the
 * first refusal, while a choice in a box goes to the controls that accept it. Paste depends on an
 * earlier copy, which leaves the settings and the control they came from in a shared member.
 */
#include "MapEditing.h"

namespace
{
    // An id without a row is left out of the list here, whereas nameOf gives it a substitute name.
    juce::String namesOf (const juce::Array<int>& ids)
    {
        juce::StringArray names;

        for (const auto id : ids)
            if (const auto* row = Controls::row (id))
                names.add (row->userName());

        return names.joinIntoString (", ");
    }
}

MapEditing::MapEditing (Zelmo& w, View v) : workspace (w), view (std::move (v)) {}

// Falls back to the number, so that a sentence about id 7 without a row still reads "Control 7".
juce::String MapEditing::nameOf (int id) const
{
    const auto* row = Controls::row (id);
    return row != nullptr ? row->userName() : "Control " + juce::String (id);
}

void MapEditing::undo()
{
    const auto step = workspace.undo();

    if (! step.has_value())
    {
        view.status.say ("Nothing to undo.");
        return;
    }

    // The step brings its own mode and control, so the view goes to where the change was made,
    // whatever is selected now.
    view.revealStep (step->mode, step->control);
    view.status.say ("Undone: " + step->undone);
}

void MapEditing::redo()
{
    const auto step = workspace.redo();

    if (! step.has_value())
    {
        view.status.say ("Nothing to redo.");
        return;
    }

    view.revealStep (step->mode, step->control);
    view.status.say ("Redone: " + step->redone);
}

void MapEditing::copy()
{
    const auto id = view.primary();
    const auto* row = Controls::row (id);
    const auto control = workspace.getCurrentMap().getControlById (id);

    // Both are needed: the row tells which settings there are, the control in the current map
    // holds their values.
    if (row == nullptr || ! control.isValid())
    {
        view.status.say ("Nothing to copy: click a control on the keyboard picture first.");
        return;
    }

    // Replaces the earlier copy only after the checks above, so a copy that fails leaves the last
    // one ready to paste.
    copied = { id, {} };

    for (const auto& slot : row->boxes)
        if (slot.carried)
            copied.settings.push_back ({ slot.attribute->property, slot.attribute->read (control) });

    view.status.say ("Copied the settings of " + row->userName() + ".");
}

void MapEditing::paste()
{
    if (! hasCopy())
    {
        view.status.say ("Nothing to paste: copy a control's settings first (Ctrl+C).");
        return;
    }

    const auto targets = view.selection();
    const auto mode = (int) workspace.getCurrentCtMode();
    std::vector<ControlEdit> edits;

    if (targets.isEmpty())
    {
        view.status.say ("Nothing to paste into: click a control on the keyboard picture first.");
        return;
    }

    // Every control must take every setting, as its boxes would, or nothing changes.
    for (const auto id : targets)
    {
        // This ends the paste only when the source is the sole target. With control 5 copied and 5
        // and 6 selected, both get the edits.
        if (id == copied.from && targets.size() == 1)
        {
            view.status.say (nameOf (id) + " already has these settings.");
            return;
        }

        for (const auto& [attribute, value] : copied.settings)
        {
            const ControlEdit edit { id, attribute, value };

            // The edits are still only in the local list here, so returning drops those already
            // gathered and the workspace has seen none of them.
            if (const auto allowed = Controls::checkAsTheBoxesDo (edit, mode); allowed.failed())
            {
                view.status.say (nameOf (id) + " cannot take the settings of " + nameOf (copied.from) + ": "
                                 + allowed.getErrorMessage() + ". Nothing was changed.", 10.0);
                return;
            }

            // The list grows by one edit per target and setting: three targets and four copied
            // settings make twelve.
            edits.push_back (edit);
        }
    }

    const auto words = "the paste of " + nameOf (copied.from) + "'s settings into " + namesOf (targets);
    workspace.applyAll (edits, words);
    view.revealStep (mode, view.primary());
    view.status.say ("Pasted the settings of " + nameOf (copied.from) + " into " + namesOf (targets) + ".");
}

void MapEditing::choose (AttributeBoxes::Which box, int item)
{
    const auto primary = view.primary();
    // The item is turned into an attribute and a value from the primary control's point of view;
    // without an edit there is nothing to apply and nothing is said.
    const auto edit = AttributeBoxes::editFor (workspace, primary, box, item);

    if (! edit.has_value())
        return;

    const auto selection = view.selection();

    if (selection.size() <= 1)
    {
        AttributeBoxes::apply (workspace, primary, box, item);
        return;
    }

    // Every selected control that takes the choice takes it, in one step.
    const auto mode = (int) workspace.getCurrentCtMode();
    std::vector<ControlEdit> edits;
    juce::Array<int> took, refused;

    for (const auto id : selection)
    {
        // The other controls get the primary's value, not its item number, and each is checked for
        // itself.
        const ControlEdit each { id, edit->attribute, edit->value };

        if (Controls::checkAsTheBoxesDo (each, mode).wasOk())
        {
            edits.push_back (each);
            took.add (id);
        }
        else
        {
            refused.add (id);
        }
    }

    const auto* row = Controls::row (primary);
    const auto caption = row != nullptr ? juce::String (row->boxes[(size_t) box].attribute->caption) : juce::String();
    // Read before the edits are applied, so the words come from the primary's boxes as they were
    // when the choice was made. The box serves as index here and in the row, so both must keep the
    // order of Which.
    const auto chosen = AttributeBoxes::describe (workspace, primary)[(size_t) box].items[item];
    workspace.applyAll (edits, caption + " " + chosen + " for " + namesOf (took));
    view.status.say (caption + " " + chosen + " for " + namesOf (took)
                     + (refused.isEmpty() ? juce::String (".") : "; " + namesOf (refused) + " cannot take it."));
}

void MapEditing::numberInSeries()
{
    const auto selection = view.selection();
    const auto mode = (int) workspace.getCurrentCtMode();

    if (selection.size() < 2)
    {
        view.status.say ("Select two controls or more (Shift or Ctrl with a click) to number them in series.");
        return;
    }

    const auto first = workspace.getCurrentMap().getControlById (selection.getFirst());
    // The first control in the selection's order sets the start. A value that is missing reads as
    // 0.
    const auto start = (int) first[Tags::value];
    std::vector<ControlEdit> edits;

    for (int i = 0; i < selection.size(); ++i)
    {
        // The numbers follow the order of the selection: a start of 20 with three controls gives
        // 20, 21 and 22. The first control gets an edit too, with the number it already has.
        const ControlEdit edit { selection[i], Tags::value, start + i };

        if (const auto allowed = Controls::checkAsTheBoxesDo (edit, mode); allowed.failed())
        {
            view.status.say ("Not numbered: " + nameOf (selection[i]) + ": " + allowed.getErrorMessage() + ". Nothing was changed.", 10.0);
            return;
        }

        edits.push_back (edit);
    }

    const auto words = "the numbering of " + namesOf (selection) + " from " + juce::String (start);
    workspace.applyAll (edits, words);
    view.revealStep (mode, view.primary());
    // The last number is one less than start plus size, as the first control takes the start
    // itself: 20 + 3 - 1 = 22.
    view.status.say ("Numbered " + namesOf (selection) + " from " + juce::String (start) + " to "
                     + juce::String (start + selection.size() - 1) + ".");
}

void MapEditing::putBackToFactory()
{
    const auto selection = view.selection();

    if (selection.isEmpty())
    {
        view.status.say ("Click a control on the keyboard picture first, then put it back to factory.");
        return;
    }

    // The whole selection goes over in one call, with no check against the mode as for the edits
    // above.
    workspace.resetControls (selection);

    view.revealStep ((int) workspace.getCurrentCtMode(), view.primary());
    view.status.say (namesOf (selection) + (selection.size() == 1 ? " is" : " are") + " back to the factory settings; Ctrl+Z brings "
                     + (selection.size() == 1 ? "its" : "their") + " settings back.");
}

void MapEditing::copyMapFrom (CtMode source)
{
    // The current mode is the one written to; the mode passed in is only the source.
    const auto target = workspace.getCurrentCtMode();
    const auto copiedMap = workspace.copyMapFrom (source);

    if (copiedMap.failed())
    {
        view.status.say ("Not copied: " + copiedMap.getErrorMessage() + ".");
        return;
    }

    view.revealStep ((int) target, view.primary());
    view.status.say (target.getName() + " took the settings of " + source.getName() + "; Ctrl+Z takes them back.");
}

// Only says the sentence; the map must already have been reset by the caller, and still be that of
// the current mode, whose name is used.
void MapEditing::sayReset()
{
    view.status.say (workspace.getCurrentCtMode().getName() + " is back to its factory map; Ctrl+Z (Undo) brings your map back.", 10.0);
}
