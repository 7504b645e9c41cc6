#pragma once

namespace orvik
{

/**
    The choosers' shared form (the editor's port chooser, the upgrader's device and firmware
    choosers): a list across the middle, "Cancel" and the confirming button in a strip along
    the bottom, moved 10 left and 10 up.

    Cancel asks the enclosing dialog to close as its close button would; the confirming
    button ends it with 1 when the subclass accepts the chosen entry.
*/
class ChooserComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         private juce::KeyListener
{
public:
    explicit ChooserComponent (const juce::String& confirmText);

    juce::ComboBox& getList()                           { return list; }
    juce::TextButton& getConfirmButton()                { return confirmButton; }
    juce::TextButton& getCancelButton()                 { return cancelButton; }

    /** What the confirming button does: true when the entry was accepted and the enclosing
        dialog ends with 1. */
    bool confirm();

    /** Chooses the entry that reads this text, when the list has one, as a click on it does;
        then confirms as the confirming button does. */
    bool confirmEntry (const juce::String& text);

    /** What the list is for, above it; none when empty. */
    void setPrompt (const juce::String& text);
    juce::Label& getPrompt()                            { return prompt; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override     {}

    using juce::Component::keyPressed;
    /** Return on the list confirms, Space opens it. */
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;

protected:
    /** Whether the chosen entry may be confirmed; called by confirm(). */
    virtual bool acceptChoice()                         { return true; }

    juce::Label prompt;
    TypingComboBox list;
    juce::TextButton cancelButton { "Cancel" }, confirmButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChooserComponent)
};

/** A choice shown for the user: its entries, the one shown first chosen, its empty text; OK
    takes what the choice's rule accepts, and an automatic choice is confirmed once shown. */
class ListChooserComponent : public ChooserComponent
{
public:
    explicit ListChooserComponent (const ListChoice& choice);

protected:
    const ListChoice choice;

private:
    bool acceptChoice() override                { return choice.mayConfirm (list.getSelectedItemIndex()); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListChooserComponent)
};

/** The upgrader's device chooser: a DeviceChoice shown for the user (the device to upgrade in
    step 1, the unit in upgrade mode in step 3). Its name is "DeviceSelectComponent". */
class DeviceSelectComponent : public ListChooserComponent
{
public:
    explicit DeviceSelectComponent (const ListChoice& deviceChoice);

    /** The port the list shows chosen; empty when it shows none. */
    juce::String getLastSelectedDevice() const;

    /** The product that port's name stands for. */
    Product getSelectedProduct() const;
};

/** The upgrader's firmware chooser: the catalogue's versions (FirmwareChoice), the newest
    shown first. */
class FirmwareSelectComponent : public ListChooserComponent
{
public:
    /** The catalogue's entries with the one at preselectIndex shown chosen (the chooser keeps
        its own copy of the catalogue). */
    FirmwareSelectComponent (const juce::ValueTree& catalogue, int preselectIndex);
    explicit FirmwareSelectComponent (const ListChoice& firmwareChoice);

    /** Where the chosen image is downloaded from: the firmware server's address and the
        entry's "fw"; an empty address when nothing is chosen. */
    juce::URL getDownloadUrl() const;
};

} // namespace orvik
