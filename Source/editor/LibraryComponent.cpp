/*
 * Shows the map library as a searchable list and carries out applying, keeping, renaming and
 * deleting on it. Data passes through two stages: reload() reads the library into the listing, and
 * showEntries() filters that into the shown entries, which the list's row numbers index. Actions
 * take a copy of the chosen entry, call the library, and reload where its contents changed. The
 * owner is told through optional callbacks, which do the work outside the dialog, such as putting
 * an applied map into the editor.
 */
#include "LibraryComponent.h"

namespace
{
    constexpr int rowHeight = 24;
    constexpr int modeColumnWidth = 180;
    constexpr int factoryMarkWidth = 70;
    constexpr const char* factoryMark = "factory";

    /** An entry as sentences name it: "Live set" (Cubase (MCP)). */
    juce::String describe (const MapLibrary::Entry& entry)
    {
        return entry.name.quoted() + " (" + entry.mode.getName() + ")";
    }

    // A factory entry is recognised by its mode and a kept one by its name, so a kept map that
    // shares a factory map's name is still a different entry.
    bool sameEntry (const MapLibrary::Entry& a, const MapLibrary::Entry& b)
    {
        return a.factory == b.factory && (a.factory ? a.mode == b.mode : a.name == b.name);
    }
}

LibraryComponent::LibraryComponent (MapLibrary& l, std::function<juce::ValueTree()> current)
    : library (l), currentMap (std::move (current))
{
    setName ("LibraryComponent");

    for (auto* label : { &searchLabel, &modeLabel })
    {
        label->setJustificationType (juce::Justification::centredRight);
        label->setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (*label);
    }

    searchLabel.attachToComponent (&search, false);
    // Attaching makes a label as visible as its component, and the search field is not shown yet,
    // so the label has to be switched on again. The mode label needs the same.
    searchLabel.setVisible (true);
    modeLabel.attachToComponent (&modeBox, false);
    modeLabel.setVisible (true);
    searchLabel.setJustificationType (juce::Justification::centredLeft);
    modeLabel.setJustificationType (juce::Justification::centredLeft);

    search.setTextToShowWhenEmpty ("a name or part of it", juce::Colours::grey);
    search.setTooltip ("Lists the maps whose name holds this text, letter case aside");
    // Lets Escape pass through the field to keyPressed() of this component, which closes the
    // dialog.
    search.setEscapeAndReturnKeysConsumed (false);
    // The chosen entry is taken before the filter runs, so it stays chosen as long as it still
    // matches.
    search.onTextChange = [this] { showEntries (chosenEntry()); };
    search.addKeyListener (this);
    addAndMakeVisible (search);

    modeBox.addItem ("Every mode", 1);

    // A combo box uses id 0 for "nothing selected" and 1 is taken above, so mode 0 has id 2 and
    // mode 3 has id 5. showEntries() takes the 2 off again.
    for (int m = 0; m < CtMode::count(); ++m)
        modeBox.addItem (CtMode (m).getName(), m + 2);

    modeBox.setSelectedId (1, juce::dontSendNotification);
    modeBox.setTooltip ("Lists the maps of this mode only");
    modeBox.onChange = [this] { showEntries (chosenEntry()); };
    addAndMakeVisible (modeBox);

    list.setRowHeight (rowHeight);
    list.setOutlineThickness (1);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::grey);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::white);
    list.setTitle ("Maps");
    list.addKeyListener (this);
    addAndMakeVisible (list);

    skippedLine.setColour (juce::Label::textColourId, juce::Colours::darkred);
    // Keeps long text from being squeezed; what does not fit is cut short, and the tooltip holds
    // the details.
    skippedLine.setMinimumHorizontalScale (1.0f);
    addAndMakeVisible (skippedLine);
    status.setMinimumHorizontalScale (1.0f);
    status.setColour (juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible (status);

    applyButton.setTooltip ("Puts the chosen map in place of its mode's map (Return, or a double-click)");
    keepButton.setTooltip ("Keeps the editor's current map in the library under a name");
    renameButton.setTooltip ("Gives the chosen kept map another name (F2)");
    deleteButton.setTooltip ("Deletes the chosen kept map (Delete)");
    closeButton.setTooltip ("Closes the library (Escape)");

    applyButton.onClick  = [this] { apply(); };
    keepButton.onClick   = [this] { keepCurrentMap(); };
    renameButton.onClick = [this] { renameChosen(); };
    deleteButton.onClick = [this] { deleteChosen(); };
    closeButton.onClick  = [this] { close(); };

    for (auto* b : { &applyButton, &keepButton, &renameButton, &deleteButton, &closeButton })
        addAndMakeVisible (*b);

    // Tab goes from the field to the mode box, the list and the buttons in their order.
    int order = 1;

    // The order starts at 1 because 0 stands for no explicit order.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &search, &modeBox, &list, &applyButton, &keepButton,
                                                                        &renameButton, &deleteButton, &closeButton })
        c->setExplicitFocusOrder (order++);

    setWantsKeyboardFocus (false);
    setSize (640, 440);
    // Needs the controls set up above: it reads the search text and the mode box, fills the list
    // and enables the buttons.
    refresh();
}

LibraryComponent::~LibraryComponent()
{
    // The listener lists hold plain pointers to this object, so it takes itself out of them.
    search.removeKeyListener (this);
    list.removeKeyListener (this);
}

void LibraryComponent::refresh()
{
    reload (chosenEntry());
}

// Reads the library again, reports the files it had to skip and then selects the given entry.
// Without one, or if the filter hides it, showEntries() falls back to the first row.
void LibraryComponent::reload (const std::optional<MapLibrary::Entry>& chosen)
{
    listing = library.list();

    if (listing.skipped.empty())
    {
        skippedLine.setText ({}, juce::dontSendNotification);
        skippedLine.setTooltip ({});
    }
    else
    {
        juce::StringArray names;

        for (const auto& s : listing.skipped)
            names.add (s.file.getFileName());

        skippedLine.setText ((names.size() == 1 ? juce::String ("Not listed, as it cannot be read as a map: ")
                                                : juce::String ("Not listed, as they cannot be read as maps: "))
                                 + names.joinIntoString (", "),
                             juce::dontSendNotification);
        skippedLine.setTooltip (listing.skippedText());
    }

    showEntries (chosen);
}

void LibraryComponent::showEntries (const std::optional<MapLibrary::Entry>& toChoose)
{
    const auto id = modeBox.getSelectedId();
    // Id 1, every mode, gives no mode to filter by.
    const auto mode = id >= 2 ? std::optional<CtMode> (CtMode (id - 2)) : std::nullopt;
    shown = MapLibrary::find (listing.entries, search.getText(), mode);
    // Comes after the entries are replaced and before a row is selected, since the list checks row
    // numbers against its updated row count.
    list.updateContent();

    // The first row is the fallback, and -1 stands for an empty list.
    int row = shown.empty() ? -1 : 0;

    if (toChoose.has_value())
        for (size_t i = 0; i < shown.size(); ++i)
            if (sameEntry (shown[i], *toChoose))
                row = (int) i;

    if (row >= 0)
        list.selectRow (row);
    else
        list.deselectAllRows();

    // A row number may now stand for another entry, so the rows are drawn again even where the
    // selection did not move.
    list.repaint();
    // Called directly because selecting the row that is already selected sends no selection
    // change, although its entry may have gone from kept to factory.
    updateButtons();
}

// Returns a copy, so the entry stays usable after a reload has replaced the shown entries. No
// selection is row -1, which the range check turns into no entry.
std::optional<MapLibrary::Entry> LibraryComponent::chosenEntry() const
{
    const auto row = list.getSelectedRow();

    if (juce::isPositiveAndBelow (row, (int) shown.size()))
        return shown[(size_t) row];

    return std::nullopt;
}

// Looks just among the entries the filter lets through and compares the name exactly; false means
// that no such row is shown and the selection is unchanged.
bool LibraryComponent::choose (const juce::String& name, bool factory)
{
    for (size_t i = 0; i < shown.size(); ++i)
        if (shown[i].factory == factory && shown[i].name == name)
        {
            list.selectRow ((int) i);
            return true;
        }

    return false;
}

// Applying works for any chosen entry, while renaming and deleting are limited to kept ones.
void LibraryComponent::updateButtons()
{
    const auto chosen = chosenEntry();
    applyButton.setEnabled (chosen.has_value());
    renameButton.setEnabled (chosen.has_value() && ! chosen->factory);
    deleteButton.setEnabled (chosen.has_value() && ! chosen->factory);
}

void LibraryComponent::say (const juce::String& sentence)
{
    status.setText (sentence, juce::dontSendNotification);
    status.setTooltip (sentence);

    if (onSaid != nullptr)
        onSaid (sentence);
}

std::optional<juce::String> LibraryComponent::askName (const juce::String& boxTitle, const juce::String& question,
                                                       const juce::String& offered, const juce::String& okText)
{
    // A name that cannot be used is said and asked again with what was typed, so nothing
    // typed is lost; Cancel ends it.
    auto text = offered;

    for (;;)
    {
        const auto answer = orvik::Dialogs::askText (orvik::Dialogs::Kind::plain, boxTitle, question, text, okText, this);

        if (! answer.has_value())
            return std::nullopt;

        const auto checked = MapLibrary::checkName (*answer);

        // The name is returned trimmed, but after a refusal the box offers the text as it was
        // typed.
        if (checked.wasOk())
            return answer->trim();

        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, boxTitle, checked.getErrorMessage());
        text = *answer;
    }
}

void LibraryComponent::apply()
{
    const auto chosen = chosenEntry();

    if (! chosen.has_value())
        return;

    juce::ValueTree map;

    // The map is fetched now and not when the list was made, so this can fail for an entry that is
    // still listed.
    if (const auto read = library.mapOf (*chosen, map); read.failed())
    {
        // The entry went bad since it was listed: it is said, and the list shows it skipped.
        say (read.getErrorMessage());
        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, "Apply Map", read.getErrorMessage());
        refresh();
        return;
    }

    if (onApply != nullptr)
        onApply (*chosen, map);

    say ("Applied " + describe (*chosen) + ".");
}

void LibraryComponent::keepCurrentMap()
{
    // A missing supplier and an invalid tree are treated alike: there is nothing to keep.
    const auto map = currentMap != nullptr ? currentMap() : juce::ValueTree();

    if (! map.isValid())
    {
        say ("There is no current map to keep.");
        return;
    }

    const auto chosen = chosenEntry();
    // With a kept map chosen, its name is offered, which makes updating it a matter of confirming
    // twice; otherwise the name of the current map's mode is offered.
    const auto offered = chosen.has_value() && ! chosen->factory ? chosen->name : modeNames()[CtMap (map).getCtMode()];
    const juce::String boxTitle ("Keep Current Map");
    auto name = askName (boxTitle, "The name to keep the current map of " + CtMap (map).getCtMode().getName() + " under:",
                         offered, "Keep");

    // Ends with a name that is free, a name whose replacement was confirmed, or no name once the
    // user cancels.
    while (name.has_value())
    {
        const auto taken = library.entryNamed (*name);

        if (! taken.has_value()
            || orvik::Dialogs::askOkCancel (orvik::Dialogs::Kind::warning, boxTitle,
                                            "There is already a kept map named " + describe (*taken)
                                                + ". Replace it with the current map?",
                                            "Replace", {}, this))
            break;

        // Refusing the replacement goes back to the name box with the same text instead of giving
        // up.
        name = askName (boxTitle, "The name to keep the current map under:", *name, "Keep");
    }

    if (! name.has_value())
        return;

    MapLibrary::Entry kept;

    // keep() fills in the entry that is selected and reported below. On failure the list and its
    // filter stay as they were.
    if (const auto done = library.keep (map, *name, &kept); done.failed())
    {
        say (done.getErrorMessage());
        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, boxTitle, done.getErrorMessage());
        return;
    }

    // The kept entry is shown chosen, whatever the list was filtered by.
    search.setText ({}, juce::dontSendNotification);
    // Both filters are cleared silently, so the list is rebuilt once by reload() and not after
    // each change.
    modeBox.setSelectedId (1, juce::dontSendNotification);
    reload (kept);

    if (onKept != nullptr)
        onKept (kept);

    say ("Kept the current map as " + describe (kept) + ".");
}

void LibraryComponent::renameChosen()
{
    const auto chosen = chosenEntry();

    if (! chosen.has_value())
        return;

    // The button is disabled for a factory entry, but F2 still gets here. The sentence said is the
    // library's own answer.
    if (chosen->factory)
    {
        say (library.rename (*chosen, chosen->name).getErrorMessage());
        return;
    }

    const juce::String boxTitle ("Rename Map");
    const auto name = askName (boxTitle, "The new name of " + chosen->name.quoted() + ":", chosen->name, "Rename");

    // An unchanged name ends the command before the library is called.
    if (! name.has_value() || *name == chosen->name)
        return;

    MapLibrary::Entry renamed;

    if (const auto done = library.rename (*chosen, *name, &renamed); done.failed())
    {
        say (done.getErrorMessage());
        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, boxTitle, done.getErrorMessage());
        // The list is read again after a failure, as the library may no longer match what was
        // listed.
        refresh();
        return;
    }

    // Kept entries are found by name, so the new entry has to be passed: the old one would match
    // nothing. If the search text no longer fits the new name, the first row is chosen instead.
    reload (renamed);

    if (onRenamed != nullptr)
        onRenamed (*chosen, renamed);

    say ("Renamed " + chosen->name.quoted() + " to " + renamed.name.quoted() + ".");
}

void LibraryComponent::deleteChosen()
{
    const auto chosen = chosenEntry();

    if (! chosen.has_value())
        return;

    // The Delete key gets here for a factory entry although the button is disabled.
    if (chosen->factory)
    {
        say (library.remove (*chosen).getErrorMessage());
        return;
    }

    if (! orvik::Dialogs::askOkCancel (orvik::Dialogs::Kind::warning, "Delete Map",
                                       "Delete the kept map " + describe (*chosen) + "? It cannot be brought back.",
                                       "Delete", {}, this))
        return;

    // Noted before the reload moves the selection to the first row. With 5 entries, deleting row 2
    // selects row 2 again, the entry that followed; deleting row 4 selects row 3, now the last.
    const auto row = list.getSelectedRow();

    if (const auto done = library.remove (*chosen); done.failed())
    {
        say (done.getErrorMessage());
        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, "Delete Map", done.getErrorMessage());
        refresh();
        return;
    }

    reload (std::nullopt);

    // The entry after the deleted one (or the last) is chosen, so Delete can go on down the list.
    if (! shown.empty())
        list.selectRow (juce::jmin (row, (int) shown.size() - 1));

    // Needed when the row is the one reload() had already selected, as no selection change is sent
    // then.
    updateButtons();

    if (onDeleted != nullptr)
        onDeleted (*chosen);

    say ("Deleted " + describe (*chosen) + ".");
}

void LibraryComponent::close()
{
    if (onClose != nullptr)
        onClose();

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->closeButtonPressed();
}

//==============================================================================
void LibraryComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::lightgrey);
}

void LibraryComponent::resized()
{
    auto area = getLocalBounds().reduced (10);

    auto top = area.removeFromTop (48);
    top.removeFromTop (24);     // the labels above the field and the box
    // Each piece is cut off what is left of the area, so the order of these calls is the layout;
    // the search field takes the width that remains.
    modeBox.setBounds (top.removeFromRight (220));
    top.removeFromRight (10);
    search.setBounds (top);

    auto buttons = area.removeFromBottom (30);
    area.removeFromBottom (6);
    status.setBounds (area.removeFromBottom (24));
    skippedLine.setBounds (area.removeFromBottom (24));
    area.removeFromTop (8);
    area.removeFromBottom (4);

    // Whole rows only: no row is shown cut in half at the bottom.
    const auto outline = 2 * list.getOutlineThickness();
    // At 640 by 440, 276 pixels are left here. Less the outline of 2 that is 274, room for 11 rows
    // of 24, so the list is 266 high and 10 pixels stay empty below it.
    list.setBounds (area.withHeight ((area.getHeight() - outline) / rowHeight * rowHeight + outline));

    // Taken from the right, so the buttons are placed last to first. The wider gap of 30 sets
    // Close apart from those that act on maps.
    closeButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (30);
    deleteButton.setBounds (buttons.removeFromRight (80));
    buttons.removeFromRight (8);
    renameButton.setBounds (buttons.removeFromRight (100));
    buttons.removeFromRight (8);
    keepButton.setBounds (buttons.removeFromRight (160));
    buttons.removeFromRight (8);
    applyButton.setBounds (buttons.removeFromRight (80));
}

//==============================================================================
int LibraryComponent::getNumRows()
{
    return (int) shown.size();
}

void LibraryComponent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // The list can ask for a row past the last entry, for which there is nothing to draw.
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return;

    const auto& entry = shown[(size_t) row];

    if (selected)
        g.fillAll (juce::Colours::lightblue);

    juce::Rectangle<int> area (0, 0, width, height);
    area = area.reduced (6, 0);
    g.setFont (juce::Font ((float) height * 0.62f));
    g.setColour (juce::Colours::black);

    // The mode and the factory mark have fixed widths at the right, so they line up from row to
    // row; the name gets the rest and is cut with an ellipsis.
    const auto modeArea = area.removeFromRight (modeColumnWidth);
    const auto markArea = area.removeFromRight (factoryMarkWidth);
    g.drawText (entry.name, area.withTrimmedRight (6), juce::Justification::centredLeft, true);
    g.drawText (entry.mode.getName(), modeArea, juce::Justification::centredLeft, true);

    if (entry.factory)
    {
        g.setColour (juce::Colours::darkgrey);
        g.setFont (juce::Font ((float) height * 0.62f, juce::Font::italic));
        g.drawText (factoryMark, markArea, juce::Justification::centredLeft, true);
    }
}

juce::String LibraryComponent::getTooltipForRow (int row)
{
    if (! juce::isPositiveAndBelow (row, (int) shown.size()))
        return {};

    const auto& entry = shown[(size_t) row];
    return entry.factory ? "The factory map of " + entry.mode.getName() + ": it cannot be renamed or deleted"
                         : entry.name + " (" + entry.mode.getName() + "), kept in " + entry.file.getFullPathName();
}

void LibraryComponent::selectedRowsChanged (int)
{
    updateButtons();
}

void LibraryComponent::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    // apply() works on the selection, not on a row number, so the clicked row is selected first.
    list.selectRow (row);
    apply();
}

void LibraryComponent::returnKeyPressed (int)
{
    apply();
}

// The list box calls this for Backspace as well as Delete.
void LibraryComponent::deleteKeyPressed (int)
{
    deleteChosen();
}

// Receives the keys that the focused child left unused, as this component takes no focus itself.
bool LibraryComponent::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::F2Key)
    {
        renameChosen();
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    // Delete deletes the chosen entry wherever the focus is but in the search field, which
    // keeps the key for its text.
    if (key == juce::KeyPress::deleteKey)
    {
        deleteChosen();
        return true;
    }

    return false;
}

// Called for the field and the list before they handle a key themselves; returning true keeps the
// key from them.
bool LibraryComponent::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    // Shift is allowed, so capitals count as typing, while shortcuts with Ctrl, Command or Alt do
    // not.
    const auto plain = ! key.getModifiers().isCommandDown() && ! key.getModifiers().isAltDown();

    if (origin == &search)
    {
        // From the field, the list is one key away: Up and Down move in it, Return applies.
        if (key == juce::KeyPress::downKey || key == juce::KeyPress::upKey)
        {
            const auto rows = (int) shown.size();

            // The ends hold the selection: Down on row 4 of 5 stays at 4. With nothing selected,
            // row -1, either key lands on row 0.
            if (rows > 0)
                list.selectRow (juce::jlimit (0, rows - 1, list.getSelectedRow() + (key == juce::KeyPress::downKey ? 1 : -1)));

            // The key is used up even when the list is empty, so the caret does not move.
            return true;
        }

        if (key == juce::KeyPress::returnKey)
        {
            apply();
            return true;
        }

        return false;
    }

    if (origin == &list)
    {
        // Typing on the list goes on in the search field.
        const auto c = key.getTextCharacter();

        // Control characters lie below the space, and 0x7f is the delete character; both are left
        // to the list, as is the space bar.
        if (plain && c >= ' ' && c != 0x7f && key.getKeyCode() != juce::KeyPress::spaceKey)
        {
            search.grabKeyboardFocus();
            // Puts the caret behind the existing text, so the character is added to the search
            // instead of landing in the middle. The insertion then filters the list through
            // onTextChange.
            search.moveCaretToEnd();
            search.insertTextAtCaret (juce::String::charToString (c));
            return true;
        }
    }

    return false;
}
