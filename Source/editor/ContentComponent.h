#pragma once

#include "MixerSection.h"
#include "DeviceSelectComponent.h"
#include "KeyboardFollower.h"
#include "AttributeRow.h"
#include "CommandBar.h"
#include "EditorCommands.h"
#include "MapEditing.h"

/** The main editor: logos, model selector, the device panel, the mode box, the row of
    attribute boxes, the command bar and the status. Its parts each do one job: the panel
    (MixerSection) shows the map and is clicked, the row (AttributeRow) shows a control's
    description and reports a choice, which the model turns into an edit, the bar's buttons run
    the commands (EditorCommands), the status line and the connection status say what happened. */
class ContentComponent : public juce::Component,
                         public juce::Button::Listener,
                         public juce::ComboBox::Listener,
                         private orvik::MidiPortsListener,
                         private juce::FocusChangeListener
{
public:
    /** The editor of the given workspace, which outlives it. */
    explicit ContentComponent (Zelmo& workspace);
    ~ContentComponent() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** An outline around the control that has the keyboard focus, so that Tab shows where it goes. */
    void paintOverChildren (juce::Graphics&) override;

    void updPianoImg (int index);
    MappableButton* findSelectedControl();
    void clearToggleStates();
    void stabilizeControls();

    /** Selects a control as a click on the picture does (boxes filled, tint moved), without
        taking the keyboard focus. */
    void selectControl (MappableButton& control);

    /** Adds a control to the selection (or takes it out), as Shift or Ctrl with a click does:
        a box's choice then goes to every selected control. */
    void toggleInSelection (MappableButton& control);

    /** The selected controls' identifiers, in panel order. */
    juce::Array<int> selectedIds() const;

    /** The editing commands over the selection (undo, redo, copy, paste ...). */
    MapEditing& getEditing()                    { return editing; }

    /** The commands of the bar and the menu (files, backups, the library ...). */
    EditorCommands& getCommands()               { return commands; }

    /** The menu of editing commands, as the "Edit" button and Shift+F10 open it. */
    juce::PopupMenu editMenu();
    /** The captions, enabling and contents of the four boxes for a control. */
    void updAttrBoxesWith (MappableButton& control);

    /** Fills one attribute box for a control and selects its current choice. */
    void updWith (AttributeBoxes::Which box, MappableButton& control);

    /** A click on a control of the panel selects it; a command's button runs its command. */
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    void doFirmwareUpgrade()                    { commands.firmwareUpgrade(); }
    void showAboutDlg() const                   { commands.about(); }

    /** Loads a mapping file as "Load File" does once the file is chosen: the same checks,
        the same "Load Mapping" box when it fails (and then nothing changes). */
    void openMapping (const juce::File& file)   { commands.load (file); }

    /** The choice of output device behind the "Connect" command. */
    void chooseOutputDevice()                   { commands.connect(); }

    // For tests and the simulator: the editor's parts.
    MixerSection& getPanel()                    { return *panel; }
    CtModeComboBox& getModeBox()                { return modeBox; }
    MapComboBox& getModelSelector()             { return modelSelector; }
    MapComboBox& getTypeBox()                   { return attributes.box (AttributeBoxes::typeBox); }
    MapComboBox& getChannelBox()                { return attributes.box (AttributeBoxes::channelBox); }
    MapComboBox& getValueBox()                  { return attributes.box (AttributeBoxes::valueBox); }
    MapComboBox& getOptionBox()                 { return attributes.box (AttributeBoxes::optionBox); }
    /** The captions: 0 the mode's, 1 the message's, 2 the channel's, 3 the type's, 4 the option's. */
    juce::Label& getCaption (int i);
    CommandButton& getCommand (const juce::String& text);
    juce::ToggleButton& getFollowToggle()       { return bar.follow; }
    juce::Label& getConnectionStatus()          { return connectionStatus; }
    StatusLine& getStatusLine()                 { return statusLine; }
    juce::Label& getSelectHint()                { return selectHint; }
    KeyboardFollower& getFollower()             { return follower; }


private:
    void globalFocusChanged (juce::Component*) override;
    void paintLogos (juce::Graphics&);
    juce::Rectangle<float> orvikLogoArea() const;
    juce::Rectangle<float> prodLogoArea() const;

    /** Only one control of the panel is a Tab stop: the selected one, or the first. */
    void updatePanelTabStop();
    /** The nearest enabled control of the panel from this one in a direction (dx, dy); none at the edge. */
    MappableButton* neighbourOf (const MappableButton& from, int dx, int dy) const;
    /** Runs a command's action; afterwards the keyboard goes on from its button once nothing it showed is up. */
    void runCommand (juce::Button& button, const std::function<void()>& action);
    void returnFocusToCommand (int triesLeft = 0);
    void followChosenDevice();
    void midiPortsChanged() override;
    void showConnectionStatus();
    void showReported (const juce::Array<int>& reported, int toSelect);
    void showModelOf (int pid);
    void showWorkspace();
    /** The marks of what changed and what was not sent, and what Undo and Redo would do. */
    void showEditState();
    void showStep (int mode, int control);

    Zelmo& workspace;
    juce::Point<float> lastMousePosition;
    juce::Image orvikLogo, prodLogo;
    std::vector<juce::Image> keyboards;     // by model index
    juce::Label modeCaption;
    CtModeComboBox modeBox;
    MapComboBox modelSelector;
    AttributeRow attributes;
    CommandBar bar;
    std::unique_ptr<MixerSection> panel;
    juce::Label connectionStatus;
    StatusLine statusLine;
    juce::Label selectHint;
    KeyboardFollower follower { workspace };
    EditorCommands commands;
    MapEditing editing;
    juce::TextButton editButton { "Edit" };
    int primaryId = 0;
    orvik::HoverTooltips tooltips { *this, 500 };
    bool logoHover = false;
    juce::Component::SafePointer<juce::Button> focusAfterCommand;

    /** Looks again a moment later; goes with the editor. */
    struct OneShot : public juce::Timer
    {
        std::function<void()> onTime;
        void timerCallback() override   { stopTimer(); if (onTime != nullptr) onTime(); }
    } focusRetry;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentComponent)
};
