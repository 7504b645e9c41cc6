#pragma once

namespace orvik
{

/** The choosers' shared layout: the list across the middle, "Cancel" and the confirming
    button in a strip along the bottom, moved 10 left and 10 up. */
void layOutChooser (juce::Rectangle<int> area, juce::ComboBox& list, juce::Button& cancel, juce::Button& confirm);

/** The upgrader's device chooser: the device to upgrade (step 1) or the device in upgrade mode (step 3). */
class DeviceSelectComponent : public juce::Component,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener
{
public:
    DeviceSelectComponent (int pid, juce::String expectedName);

    /** What an empty list shows. */
    static constexpr const char* noDeviceText = "No Orvik keyboard found: check its USB cable, its power and that no other program holds its port";

    Product getSelectedProduct() const;
    juce::String getLastSelectedDevice() const          { return lastSelectedDevice; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** OK: whether the chosen entry is acceptable; when it is, the enclosing dialog ends with 1. */
    bool confirm();

    /** Whether the preselection search found no device and the warning was shown. */
    bool warned() const                                 { return warningShown; }

    juce::ComboBox& getList()                           { return list; }
    juce::TextButton& getOkButton()                     { return okButton; }

private:
    juce::String expectedName;
    int pid;
    juce::String lastSelectedDevice;
    juce::ComboBox list;
    juce::TextButton cancelButton { "Cancel" }, okButton { "OK" };
    bool warningShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSelectComponent)
};

} // namespace orvik
