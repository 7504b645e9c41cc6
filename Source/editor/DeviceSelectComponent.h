#pragma once

#include <orvik_ui/orvik_ui.h>

#include "Keyboards.h"

//==============================================================================
/** The content of the "Select your device" dialog. */
class DeviceSelectComponent : public orvik::ChooserComponent,
                              private orvik::MidiPortsListener
{
public:
    /** The chooser of the workspace's connection: Connect changes it. */
    explicit DeviceSelectComponent (Zelmo& workspace);
    ~DeviceSelectComponent() override;

    /** What the list says when no keyboard is connected. */
    static constexpr const char* noKeyboardText = "No keyboard found: check its USB cable and power";

    const juce::String& getLastSelectedDevice() const   { return workspace.getCurrentOutputDevice(); }
    int getIndexByDeviceName (juce::String& name);

    juce::TextButton& getConnectButton()                { return confirmButton; }

private:
    /** Connect takes the chosen port (and remembers it) when it is one the editor offers. */
    bool acceptChoice() override;

    /** The list follows keyboards coming and going while it is open; the entry chosen stays
        chosen while it is there. */
    void midiPortsChanged() override;
    void fillList (const juce::String& toSelect);

    Zelmo& workspace;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSelectComponent)
};
