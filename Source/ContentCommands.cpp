// The editor's commands: Connect, Send Data, Load File, Save File, Firmware Upgrade, About.

#include "ContentComponent.h"
#include "AboutComponent.h"

#include <orvik_firmware/orvik_firmware.h>

void ContentComponent::showResult (const juce::String& title, const juce::String& message)
{
    orvik::Dialogs::showMessageAsync (orvik::Dialogs::Kind::warning, title, message);
}

void ContentComponent::doFirmwareUpgrade()
{
    // The upgrader opens the keyboard's ports itself: following lets go of them meanwhile.
    follower.pause();
    orvik::FirmwareUpgrade::runWizardDialogModal ((int) workspace.getPID(), this, true, true, false);
    // Has to wait until the modal wizard has returned, or following would take the ports back
    // while the upgrader still needs them.
    follower.resume();
}

void ContentComponent::showAboutDlg() const
{
    orvik::Dialogs::showAsync (std::make_unique<AboutComponent>(), "About Tonvela S (Harmek III) Vask");
}

void ContentComponent::showModelOf (int pid)
{
    // A PID out of range leaves the workspace, the picture and the selector as they were.
    if (! isPidInRange (pid))
        return;

    workspace.setPID ((orvik::PID_S) pid);

    const auto index = pid_conv2_isel (pid);
    updPianoImg (index);
    // Without a notification, as comboBoxChanged would otherwise set the picture and the PID a
    // second time.
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
}

// Sets only the port and the PID; the constructor, which calls this when no port is chosen,
// updates the picture and the selector right afterwards.
void ContentComponent::pickDeviceAutomatically()
{
    choosePort (getFirstDevnamByPidRange (isPidInRange));
    const auto pid = (int) orvik::Product::pidFromDeviceName (chosenPort());

    if (isPidInRange (pid))
        workspace.setPID ((orvik::PID_S) pid);
}

void ContentComponent::chooseOutputDevice()
{
    if (chosenPort().isEmpty())
        choosePort (getFirstDevnamByPidRange (isPidInRange));

    DeviceSelectComponent chooser;
    const auto result = orvik::Dialogs::runModal (chooser, "Select your device", this, true);

    // A result of zero or less keeps the port chosen before. The steps below run either way, so a
    // port picked automatically above still gets its model shown and is followed.
    if (result > 0)
        workspace.setCurrentOutputDevice (chooser.getLastSelectedDevice());

    showModelOf ((int) orvik::Product::pidFromDeviceName (chosenPort()));
    followChosenDevice();
}

void ContentComponent::sendData()
{
    if (chosenPort().isEmpty())
    {
        choosePort (getFirstDevnamByPidRange (isPidInRange));
        showModelOf ((int) orvik::Product::pidFromDeviceName (chosenPort()));
    }

    // If no port was found above, the send is still tried, and its result decides which message
    // appears.
    workspace.setCurrentOutputDevice (chosenPort());
    followChosenDevice();
    const auto result = workspace.sendCurrentMapping();
    showResult ("Send Mapping", result.failed() ? result.getErrorMessage() : juce::String ("Done!"));
}

juce::File ContentComponent::chooseMappingFile (bool forSaving)
{
    return forSaving ? orvik::Dialogs::chooseFileToSave ("Save Mapping", {}, "*.vask")
                     : orvik::Dialogs::chooseFileToOpen ("Load Mapping", {}, "*.vask");
}

void ContentComponent::loadFile()
{
    const auto file = chooseMappingFile (false);

    // A default-constructed File stands for a cancelled chooser, which changes nothing.
    if (file != juce::File())
        openMapping (file);
}

void ContentComponent::openMapping (const juce::File& file)
{
    const auto result = workspace.openFile (file);

    // The editor is refreshed from the workspace, not from the file, so this is right after a
    // failed load too. Mode, picture and model come first, then stabilizeControls refills the
    // boxes for the selected control.
    modeBox.setSelectedItemIndex ((int) workspace.getCurrentMap().getCtMode(), juce::dontSendNotification);
    const auto index = pid_conv2_isel ((int) workspace.getPID());
    updPianoImg (index);
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
    stabilizeControls();

    if (result.failed())
        showResult ("Load Mapping", result.getErrorMessage());
}

void ContentComponent::saveFile()
{
    const auto file = chooseMappingFile (true);

    if (file == juce::File())
        return;

    const auto result = workspace.saveCurrentMapping (file);

    // Only a failure opens a box; a successful save ends silently, unlike sendData, which reports
    // both outcomes.
    if (result.failed())
        showResult ("Save Mapping", result.getErrorMessage());
}
