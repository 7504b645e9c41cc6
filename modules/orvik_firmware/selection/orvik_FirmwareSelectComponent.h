#pragma once

namespace orvik
{

/** The firmware version chooser: the catalogue's entries, the first preselected. */
class FirmwareSelectComponent : public ChooserComponent
{
public:
    FirmwareSelectComponent (const juce::ValueTree& catalogue, int preselectIndex);

    /** The address of the chosen image; empty when nothing is chosen. */
    juce::URL getDownloadUrl() const;

    /** The chosen catalogue entry (pid, name, version, fw); invalid when nothing is chosen. */
    juce::ValueTree getSelectedEntry() const;

private:
    juce::ValueTree catalogue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirmwareSelectComponent)
};

} // namespace orvik
