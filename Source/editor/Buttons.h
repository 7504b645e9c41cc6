#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <orvik_ui/orvik_ui.h>

#include "tonsel.h"

//==============================================================================
/** One clickable area of the device panel standing for a physical control. Its setters hand
    an edit of the control to the workspace, which writes the map and the live tables. */
class MappableButton : public juce::TextButton
{
public:
    /** A control of the panel showing the workspace's current map. */
    MappableButton (const juce::String& name, Zelmo& workspace);

    void setType (CtKind k)                 { kind = k; }
    CtKind getType() const                  { return kind; }
    int getCid() const                      { return cid; }

    /** Binds the button to a control node of the current mapping tree. */
    void setMapping (juce::ValueTree control);

    void setMsgType (int code);
    void setChan (int channel);
    void setValue (int value);
    void setCvValue (int curve);
    void setOcValue (int octaveByte);
    void setTranValue (int transposition);
    void setSusValue (int sustain);
    void setCwValue (int clockwise);

    /** The message code (9, 11, 12 or 14) of the bound type; anything unknown is a note. */
    int getMsgType() const;
    int getSusValue() const                 { return (int) sustainValue.getValue(); }
    int getCwValue() const                  { return (int) clockwiseValue.getValue(); }

private:
    void edit (const juce::Identifier& attribute, int value);

    Zelmo& workspace;

    int cid = -1;
    CtKind kind { -1 };

    // What the bound node holds, read as it changes (edits go through the workspace).
    juce::Value typeValue, sustainValue, clockwiseValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappableButton)
};


//==============================================================================
/** An attribute box that remembers the number each of its items stands for. */
class MapComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    bool keyPressed (const juce::KeyPress& key) override;

    juce::Array<int>& get_values()          { return values; }

    /** The number of the selected item; 0 when nothing (or nothing known) is selected. */
    int getMappedValue() const;

private:
    juce::Array<int> values;
    orvik::TypeAhead typeAhead;
};

//==============================================================================
/** The list of control modes. */
class CtModeComboBox : public juce::ComboBox
{
public:
    CtModeComboBox();

    /** The selected mode; Cubase when nothing is selected. */
    CtMode getSelectedMode() const;

    bool keyPressed (const juce::KeyPress& key) override;

private:
    orvik::TypeAhead typeAhead;
};

/** Mode identifier for each item index of the mode list: one item per row of the table of
    modes, in its order (the identity); Cubase's outside it. */
struct ModIdForSel
{
    int operator[] (int index) const noexcept;
    int size() const noexcept;
};

extern const ModIdForSel modIdForSel;

//==============================================================================
/** The editor's command buttons. */
class CommandButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** A dot in the button's corner: something waits for this command (edits not sent yet). */
    void setMarked (bool shouldBeMarked);
    bool isMarked() const noexcept          { return marked; }

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    bool marked = false;
};

