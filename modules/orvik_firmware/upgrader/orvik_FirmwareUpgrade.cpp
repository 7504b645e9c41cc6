namespace orvik
{

// The step-by-step wizard comes in its own unit; until then the entry point tells the user
// which product the upgrade is for and what it will need.
int FirmwareUpgrade::runWizardDialogModal (int pid, juce::Component* parent, bool, bool, bool)
{
    return juce::AlertWindow::showOkCancelBox (juce::AlertWindow::InfoIcon, "Firmware Upgrade",
                                               "Firmware upgrade for " + Product::getName ((Product::PID) pid)
                                                   + ".\nConnect ONLY the device you want to update.",
                                               {}, {}, parent, nullptr) ? 1 : 0;
}

} // namespace orvik
