#pragma once

namespace orvik
{

/** The firmware version chooser: the catalogue's entries, the first preselected. */
class FirmwareSelectComponent : public juce::Component,
                                public juce::Button::Listener,
                                public juce::ComboBox::Listener
{
public:
    FirmwareSelectComponent (const juce::ValueTree& catalogue, int preselectIndex);

    /** The address of the chosen image; empty when nothing is chosen. */
    juce::URL getDownloadUrl() const;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button*) override;
    void comboBoxChanged (juce::ComboBox*) override {}

    juce::ComboBox& getList()           { return list; }

private:
    juce::ComboBox list;
    juce::TextButton cancelButton { "Cancel" }, okButton { "OK" };
    juce::ValueTree catalogue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareSelectComponent)
};

} // namespace orvik
