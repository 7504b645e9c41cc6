#pragma once

#include "MixerSection.h"
#include "DeviceSelectComponent.h"
#include "KeyboardFollower.h"
#include "AttributeBoxes.h"

/** The line under the panel that says what a command did. A text stays for a few seconds
    once nothing modal (a box, the upgrader) hides the editor, so it is seen; its tooltip holds
    the whole text where the line cuts it. */
class StatusLine : public juce::Label,
                   private juce::Timer
{
public:
    StatusLine();

    /** Shows the text for at least the given seconds of the editor being visible. */
    void say (const juce::String& text, double seconds = 6.0);

private:
    void timerCallback() override;
    double visibleMs = 0.0, neededMs = 0.0, lastTick = 0.0;
};

/** The main editor: logos, model selector, device panel, mode box, attribute boxes and commands. */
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
    void updLayoutOfComboBoxes();
    void updLayoutOfCommandBtns();
    void paint (juce::Graphics&) override;

    /** An outline around the control that has the keyboard focus, so that Tab shows where it goes. */
    void paintOverChildren (juce::Graphics&) override;
    void paintLogos (juce::Graphics&);
    juce::Rectangle<float> orvikLogoArea() const;
    juce::Rectangle<float> prodLogoArea() const;

    void updPianoImg (int index);
    MappableButton* findSelectedControl();
    void clearToggleStates();
    void stabilizeControls();

    /** Selects a control as a click on the picture does (boxes filled, tint moved), without
        taking the keyboard focus. */
    void selectControl (MappableButton& control);
    /** The captions and enabling of the four boxes for a control, then each box filled (updWith). */
    void updAttrBoxesWith (MappableButton& control);

    /** Fills one attribute box for a control and selects its current choice. */
    void updWith (MapComboBox& box, MappableButton& control);
    AttributeBoxes::Which whichBox (const MapComboBox& box) const;

    /** Copies what a box offers into it: items, the numbers behind them, selection, whether
        it can be changed and the tooltip that says why not. */
    void show (MapComboBox& box, const AttributeBoxes::Box& description);

    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;
    bool keyPressed (const juce::KeyPress&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    void doFirmwareUpgrade();
    void showAboutDlg() const;

    /** Loads a mapping file as "Load File" does once the file is chosen: the same checks,
        the same "Load Mapping" box when it fails (and then nothing changes). */
    void openMapping (const juce::File& file);

    /** The choice of output device behind the "Connect" command. */
    void chooseOutputDevice();

    // For tests and the simulator: the editor's parts.
    MixerSection& getPanel()                    { return *panel; }
    CtModeComboBox& getModeBox()                { return modeBox; }
    MapComboBox& getModelSelector()             { return modelSelector; }
    MapComboBox& getTypeBox()                   { return typeBox; }
    MapComboBox& getChannelBox()                { return channelBox; }
    MapComboBox& getValueBox()                  { return valueBox; }
    MapComboBox& getOptionBox()                 { return optionBox; }
    juce::Label& getCaption (int i)             { return *captions[(size_t) i]; }
    CommandButton& getCommand (const juce::String& text);
    juce::ToggleButton& getFollowToggle()       { return followToggle; }
    juce::Label& getConnectionStatus()          { return connectionStatus; }
    StatusLine& getStatusLine()                 { return statusLine; }
    juce::Label& getSelectHint()                { return selectHint; }
    KeyboardFollower& getFollower()             { return follower; }


private:
    void globalFocusChanged (juce::Component*) override;
    enum CaptionIndex { modeCaption, valueCaption, channelCaption, typeCaption, optionCaption };

    /** Only one control of the panel is a Tab stop: the selected one, or the first. */
    void updatePanelTabStop();
    /** The nearest enabled control of the panel from this one in a direction (dx, dy); none at the edge. */
    MappableButton* neighbourOf (const MappableButton& from, int dx, int dy) const;
    /** After a command, the keyboard goes on from its button once nothing it showed is up. */
    void returnFocusToCommand (int triesLeft = 0);
    void pickDeviceAutomatically();
    void followChosenDevice();
    void midiPortsChanged() override;
    void showConnectionStatus();
    void showReported (const juce::Array<int>& reported, int toSelect);
    void showModelOf (int pid);
    juce::File chooseMappingFile (bool forSaving);
    void loadFile();
    void saveFile();
    void sendData();
    static void showResult (const juce::String& title, const juce::Result& result, const juce::String& success = {});

    Zelmo& workspace;
    juce::Point<float> lastMousePosition;
    juce::Image orvikLogo, prodLogo;
    std::vector<juce::Image> keyboards;     // by model index
    std::array<std::unique_ptr<juce::Label>, 5> captions;
    CtModeComboBox modeBox;
    MapComboBox modelSelector, typeBox, channelBox, valueBox, optionBox;
    CommandButton saveButton { "Save File" }, loadButton { "Load File" }, sendButton { "Send Data" },
                  upgradeButton { "Firmware Upgrade" }, connectButton { "Connect" };
    std::array<CommandButton*, 5> commands() noexcept
    {
        return { &saveButton, &loadButton, &sendButton, &upgradeButton, &connectButton };
    }
    std::unique_ptr<MixerSection> panel;
    juce::ToggleButton followToggle { "Follow keyboard" };
    juce::Label connectionStatus;
    StatusLine statusLine;
    juce::Label selectHint;
    KeyboardFollower follower { workspace };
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
