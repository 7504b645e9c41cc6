#pragma once

namespace orvik
{

/** The upgrader's device chooser: the device to upgrade (step 1) or the device in upgrade mode (step 3). */
class DeviceSelectComponent : public ChooserComponent
{
public:
    DeviceSelectComponent (int pid, juce::String expectedName);

    /** What an empty list shows. */
    static constexpr const char* noDeviceText = "No Orvik keyboard found: check its USB cable, its power and that no other program holds its port";

    Product getSelectedProduct() const;
    juce::String getLastSelectedDevice() const          { return lastSelectedDevice; }

    void comboBoxChanged (juce::ComboBox*) override;

    /** Whether the preselection search found no device and the warning was shown. */
    bool warned() const                                 { return warningShown; }

private:
    /** OK takes a port of the kind the step looks for. */
    bool acceptChoice() override;

    juce::String expectedName;
    int pid;
    juce::String lastSelectedDevice;
    bool warningShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceSelectComponent)
};

} // namespace orvik
