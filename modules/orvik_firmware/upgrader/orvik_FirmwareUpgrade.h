#pragma once

namespace orvik
{

/** The upgrader's entry point. */
struct FirmwareUpgrade
{
    /** Runs the upgrade for a product in a modal dialog over the parent; returns the dialog's result. */
    static int runWizardDialogModal (int pid, juce::Component* parent, bool showWarning, bool online, bool);

    /** The warning before the wizard starts; true for OK. */
    static bool displayWarningAboutHUBs();
};

} // namespace orvik
