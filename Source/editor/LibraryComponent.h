#pragma once

#include <orvik_ui/orvik_ui.h>

#include "MapLibrary.h"

//==============================================================================
/** The content of the library dialog: a search field and a mode box over the list of entries
    (name and mode; factory entries marked), a line saying what was done, and "Apply",
    "Keep Current Map...", "Rename...", "Delete", "Close" along the bottom.

    Keeping, renaming and deleting are the library's and done here, with their questions (the
    name, replacing an entry of that name, deleting) asked through the dialog seam; applying a
    map is the caller's: Apply reads the entry's map with every check of a load and hands it to
    onApply, and nothing in here touches a workspace.

    Keys: typing goes to the search field (from the list too), Down and Up from the field move
    in the list, Return applies the chosen entry (from the field and the list), Delete deletes it
    (but in the field), F2 renames it, Escape
    closes (as the enclosing dialog's close button). Tab moves through the field, the mode box,
    the list and the buttons; double-click applies. */
class LibraryComponent : public juce::Component,
                         private juce::ListBoxModel,
                         private juce::KeyListener
{
public:
    /** The library shown, and where the map Keep Current Map keeps comes from (asked for when
        it is pressed; an invalid tree makes the button say why it cannot keep one). */
    LibraryComponent (MapLibrary& library, std::function<juce::ValueTree()> currentMap);
    ~LibraryComponent() override;

    /** Apply was chosen for an entry whose map was read without fault: the map is checked,
        completed and in range, as MappingFiles::read gives it, for its entry's mode. */
    std::function<void (const MapLibrary::Entry& entry, const juce::ValueTree& map)> onApply;

    /** The current map was kept under an entry (a new one, or one it replaced). */
    std::function<void (const MapLibrary::Entry& kept)> onKept;

    /** A kept map was given another name. */
    std::function<void (const MapLibrary::Entry& before, const MapLibrary::Entry& after)> onRenamed;

    /** A kept map was deleted. */
    std::function<void (const MapLibrary::Entry& deleted)> onDeleted;

    /** Every sentence the dialog says about what it did or why it did not ("Kept the current
        map as "Live set" (Cubase)."), for the editor's status line too. */
    std::function<void (const juce::String& sentence)> onSaid;

    /** Close was chosen (or Escape); the enclosing dialog is asked to close after this. */
    std::function<void()> onClose;

    /** Reads the library again, keeping the chosen entry chosen while it is listed. */
    void refresh();

    /** What the list shows, in order. */
    const std::vector<MapLibrary::Entry>& shownEntries() const noexcept     { return shown; }

    /** The chosen entry, if one is. */
    std::optional<MapLibrary::Entry> chosenEntry() const;

    /** Chooses the shown entry of that name (the factory one when factory), as a click on it does. */
    bool choose (const juce::String& name, bool factory = false);

    /** What the buttons do. */
    void apply();
    void keepCurrentMap();
    void renameChosen();
    void deleteChosen();
    void close();

    juce::TextEditor& getSearchField()                  { return search; }
    juce::ComboBox& getModeBox()                        { return modeBox; }
    juce::ListBox& getList()                            { return list; }
    juce::Label& getStatusLine()                        { return status; }
    juce::Label& getSkippedLine()                       { return skippedLine; }
    juce::TextButton& getApplyButton()                  { return applyButton; }
    juce::TextButton& getKeepButton()                   { return keepButton; }
    juce::TextButton& getRenameButton()                 { return renameButton; }
    juce::TextButton& getDeleteButton()                 { return deleteButton; }
    juce::TextButton& getCloseButton()                  { return closeButton; }

    /** The title the dialog is shown under. */
    static constexpr const char* title = "Library of Maps";

    void resized() override;
    void paint (juce::Graphics&) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int lastRowSelected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;
    void deleteKeyPressed (int row) override;
    juce::String getTooltipForRow (int row) override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    void reload (const std::optional<MapLibrary::Entry>& toChoose);
    void showEntries (const std::optional<MapLibrary::Entry>& toChoose);
    void updateButtons();
    void say (const juce::String& sentence);
    std::optional<juce::String> askName (const juce::String& title, const juce::String& question,
                                         const juce::String& offered, const juce::String& okText);

    MapLibrary& library;
    std::function<juce::ValueTree()> currentMap;
    MapLibrary::Listing listing;
    std::vector<MapLibrary::Entry> shown;

    juce::Label searchLabel { {}, "Find:" }, modeLabel { {}, "Mode:" };
    juce::TextEditor search;
    juce::ComboBox modeBox;
    juce::ListBox list { "Maps", this };
    juce::Label skippedLine, status;
    juce::TextButton applyButton { "Apply" }, keepButton { "Keep Current Map..." }, renameButton { "Rename..." },
                     deleteButton { "Delete" }, closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryComponent)
};
