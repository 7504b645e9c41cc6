/*
 * Shows the connection warning if asked to, then runs the upgrade wizard modally; declining the
 * warning returns 0 before any wizard is made.
 */
namespace orvik
{

bool FirmwareUpgrade::displayWarningAboutHUBs()
{
    return Dialogs::askOkCancel (Dialogs::Kind::information, "Firmware Upgrader about to start",
                                 "\n* IMPORTANT WARNING! *\n\nFAILURE TO FOLLOW THESE INSTRUCTIONS COULD DAMAGE YOUR DEVICE!!\n\n"
                                 "- Connect ONLY the device you want to update\n- Make sure the power supply is connected (if any)\n"
                                 "- Connect device directly to computer (no hub)\n- Do not touch device during firmware update");
}

int FirmwareUpgrade::runWizardDialogModal (int pid, juce::Component* parent, bool showWarning, bool online, bool)
{
    if (showWarning && ! displayWarningAboutHUBs())
        return 0;

    // The wizard lives on this stack and outlasts the dialog, so its destructor sends the resets
    // after the window has closed. Escape does not close the dialog, which leaves that key to the
    // wizard.
    FirmwareUpgradeComponent wizard (pid, online);
    return Dialogs::runModal (wizard, "Firmware Upgrade", parent, false);
}

} // namespace orvik
