namespace orvik
{

bool FirmwareUpgrade::displayWarningAboutHUBs()
{
    return Dialogs::askOkCancel (Dialogs::Kind::warning, "Firmware Upgrader about to start",
                                 "\n* IMPORTANT WARNING! *\n\nFAILURE TO FOLLOW THESE INSTRUCTIONS COULD DAMAGE YOUR DEVICE!!\n\n"
                                 "- Connect ONLY the device you want to update\n- Make sure the power supply is connected (if any)\n"
                                 "- Connect device directly to computer (no hub)\n- Do not touch device during firmware update");
}

namespace
{
    using WizardPointer = juce::Component::SafePointer<FirmwareUpgradeComponent>;

    /** The one wizard there may be, from its warning box until it has closed: the context's. */
    WizardPointer& liveWizard()
    {
        auto& kept = Context::current().wizardWindow;

        if (kept == nullptr)
            kept = std::make_shared<WizardPointer>();

        return *static_cast<WizardPointer*> (kept.get());
    }
}

int FirmwareUpgrade::runWizardDialogModal (int pid, juce::Component* parent, bool showWarning, bool online, bool)
{
    WindowDialogs::install();
    bool& wizardStarting = Context::current().upgrader.wizardStarting;

    // A second wizard is never made while one exists, however it is asked for: the one there
    // is comes to the front.
    if (wizardStarting)
    {
        if (liveWizard() != nullptr)
            if (auto* window = liveWizard()->getTopLevelComponent())
                window->toFront (true);

        return 0;
    }

    const UpgradeHelpers::ScopedFlag starting (wizardStarting);

    if (showWarning && ! displayWarningAboutHUBs())
        return 0;

    FirmwareUpgradeComponent wizard (pid, online);
    liveWizard() = &wizard;
    return Dialogs::runModal (wizard, "Firmware Upgrade", parent, false, [&wizard] { return wizard.mayClose(); });
}

bool FirmwareUpgrade::isWizardOpen()
{
    return Context::current().upgrader.wizardStarting;
}

bool FirmwareUpgrade::mayQuitNow (bool bySystem, std::function<void()> quitWhenSafe)
{
    if (liveWizard() == nullptr)
        return true;

    return liveWizard()->getSession().requestQuit (bySystem, std::move (quitWhenSafe));
}

} // namespace orvik
