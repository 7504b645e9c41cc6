#pragma once

namespace orvik
{

/** The upgrader's entry point. */
struct FirmwareUpgrade
{
    /** Runs the upgrade for a product in a modal dialog over the parent; returns the dialog's
        result. While a wizard is open, a second call brings it to the front and returns 0. */
    static int runWizardDialogModal (int pid, juce::Component* parent, bool showWarning, bool online, bool);

    /** Whether a wizard (or its warning box) is up. */
    static bool isWizardOpen();

    /** Asked before the program quits: true when it may quit now. While a step of the upgrade
        runs, the user's quit is refused (the wizard says why) and the system's is deferred:
        quitWhenSafe runs once the step has ended. */
    static bool mayQuitNow (bool bySystem, std::function<void()> quitWhenSafe);

    /** The warning before the wizard starts; true for OK. */
    static bool displayWarningAboutHUBs();
};

} // namespace orvik
