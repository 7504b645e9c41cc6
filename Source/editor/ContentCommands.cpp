// The editor's commands: Connect, Send Data, Load File, Save File, Firmware Upgrade, About.

#include "ContentComponent.h"
#include "AboutComponent.h"
#include "Panel.h"

#include <orvik_ui/orvik_ui.h>

StatusLine::StatusLine()
{
    setJustificationType (juce::Justification::centredLeft);
    setColour (juce::Label::textColourId, juce::Colour (0xff1f5130));
    setFont (juce::Font (14.0f));
    setMinimumHorizontalScale (0.75f);
}

// Shows the text at once and keeps it until it has been visible for the given seconds. A further
// call replaces the text and starts the count again from 0.
void StatusLine::say (const juce::String& text, double seconds)
{
    setText (text, juce::dontSendNotification);
    setTooltip (text);
    visibleMs = 0.0;
    neededMs = seconds * 1000.0;
    lastTick = juce::Time::getMillisecondCounterHiRes();
    startTimer (250);
}

void StatusLine::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Time counts only while the editor can be seen: not behind a box or the upgrader.
    if (juce::Component::getNumCurrentlyModalComponents() == 0 && isShowing())
        visibleMs += now - lastTick;

    // Moved on even while hidden, so the hidden time is not added in one lump when the editor
    // shows again: with 15 seconds asked for and a box up for 60, the text still gets its 15.
    lastTick = now;

    if (visibleMs >= neededMs)
    {
        stopTimer();
        setText ({}, juce::dontSendNotification);
        setTooltip ({});
    }
}

namespace
{
    /** A file as the status line names it: the home folder as "~". */
    juce::String shortPath (const juce::File& file)
    {
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        // The home folder itself is no child of home, so it keeps its full path; a file a.vask
        // directly in it reads "~/a.vask".
        return file.isAChildOf (home) ? "~/" + file.getRelativePathFrom (home) : file.getFullPathName();
    }
}

void ContentComponent::showResult (const juce::String& title, const juce::Result& result, const juce::String& success)
{
    if (result.failed())
        orvik::Dialogs::showMessageAsync (orvik::Dialogs::Kind::warning, title, result.getErrorMessage());
    else
        orvik::Dialogs::showMessageAsync (orvik::Dialogs::Kind::information, title, success);
}

void ContentComponent::doFirmwareUpgrade()
{
    // The upgrader opens the keyboard's ports itself: following lets go of them meanwhile.
    follower.pause();
    // Runs modally, so resume is reached once the wizard has closed.
    orvik::FirmwareUpgrade::runWizardDialogModal ((int) workspace.getPID(), this, true, true, false);
    follower.resume();
}

void ContentComponent::showAboutDlg() const
{
    orvik::WindowDialogs::showAsync (std::make_unique<AboutComponent>(), "About Tonvela S (Harmek III) Vask");
}

void ContentComponent::showModelOf (int pid)
{
    // A pid outside the range leaves the model, picture and list as they are.
    if (! isPidInRange (pid))
        return;

    workspace.setPID ((orvik::PID_S) pid);

    const auto index = pid_conv2_isel (pid);
    updPianoImg (index);
    // The picture and the list share one index. No notification is sent, as comboBoxChanged would
    // set the pid again.
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
}

void ContentComponent::pickDeviceAutomatically()
{
    // Unlike showModelOf, this leaves the picture and the model list alone; the constructor sets
    // them afterwards from the workspace's pid.
    workspace.setCurrentOutputDevice (getFirstDevnamByPidRange (isPidInRange));
    const auto pid = (int) orvik::Product::pidFromDeviceName (chosenPort());

    if (isPidInRange (pid))
        workspace.setPID ((orvik::PID_S) pid);
}

void ContentComponent::chooseOutputDevice()
{
    if (chosenPort().isEmpty())
        workspace.setCurrentOutputDevice (getFirstDevnamByPidRange (isPidInRange));

    // The chooser lives on the stack, so it has to be finished with before this method returns,
    // which the modal run ensures. The port may differ afterwards, hence the model and the
    // follower are brought in line with it.
    DeviceSelectComponent chooser (workspace);
    orvik::Dialogs::runModal (chooser, "Select your device", this, true);
    showModelOf ((int) orvik::Product::pidFromDeviceName (chosenPort()));
    followChosenDevice();
}

void ContentComponent::sendData()
{
    // With no port chosen, the first keyboard in the pid range is taken and its model shown before
    // anything is sent.
    if (chosenPort().isEmpty())
    {
        workspace.setCurrentOutputDevice (getFirstDevnamByPidRange (isPidInRange));
        showModelOf ((int) orvik::Product::pidFromDeviceName (chosenPort()));
    }

    followChosenDevice();
    const auto result = workspace.sendCurrentMapping();
    showResult ("Send Mapping", result, "Done!");
}

juce::File ContentComponent::chooseMappingFile (bool forSaving)
{
    return forSaving ? orvik::Dialogs::chooseFileToSave ("Save Mapping", {}, "*.vask")
                     : orvik::Dialogs::chooseFileToOpen ("Load Mapping", {}, "*.vask");
}

void ContentComponent::loadFile()
{
    const auto file = chooseMappingFile (false);

    // An empty File stands for no choice, so nothing is opened.
    if (file != juce::File())
        openMapping (file);
}

void ContentComponent::openMapping (const juce::File& file)
{
    const auto result = workspace.openFile (file);

    // Mode, model and boxes are refreshed before the result is looked at, so the window matches
    // the workspace after a failed load too.
    modeBox.setSelectedItemIndex ((int) workspace.getCurrentMap().getCtMode(), juce::dontSendNotification);
    const auto index = pid_conv2_isel ((int) workspace.getPID());
    updPianoImg (index);
    modelSelector.setSelectedItemIndex (index, juce::dontSendNotification);
    stabilizeControls();

    if (result.failed())
    {
        showResult ("Load Mapping", result);
        return;
    }

    const auto mode = workspace.getCurrentMap().getCtMode().getName();
    const auto adjusted = workspace.controlsBroughtIntoRange();

    // Nothing had to be changed on loading, so the short message is enough; otherwise the controls
    // concerned are named from their ids.
    if (adjusted.isEmpty())
    {
        statusLine.say ("Loaded " + shortPath (file) + " into " + mode + ".");
        return;
    }

    juce::StringArray names;

    for (const auto id : adjusted)
        names.add (Panel::controlName (id));

    // A change to what the file held is said for longer: it is saved that way from now on.
    statusLine.say ("Loaded " + shortPath (file) + " into " + mode + "; values out of range were brought into range: "
                    + names.joinIntoString (", ") + ".", 15.0);
}

void ContentComponent::saveFile()
{
    auto file = chooseMappingFile (true);

    if (file == juce::File())
        return;

    // A name without an extension is saved as a mapping file that Load File lists; the
    // chooser asked about replacing the name as typed, so a file of the new name is asked about here.
    if (file.getFileExtension().isEmpty() && ! file.isDirectory())
    {
        // "kit" becomes "kit.vask", while "kit.bak" has an extension and is kept as typed.
        file = file.withFileExtension ("vask");

        // The question is put just when the new name exists; declining it ends the command with
        // nothing written.
        if (file.exists()
            && ! orvik::Dialogs::askOkCancel (orvik::Dialogs::Kind::warning, "Save Mapping",
                                              file.getFileName().quoted() + " already exists in " + shortPath (file.getParentDirectory())
                                                  + ". Replace it?", "Replace", "Cancel", this))
            return;
    }

    // A failure opens a box that has to be answered, while success goes to the status line and
    // does not interrupt.
    const auto result = workspace.saveCurrentMapping (file);

    if (result.failed())
        showResult ("Save Mapping", result);
    else
        statusLine.say ("Saved " + workspace.getCurrentMap().getCtMode().getName() + " to " + shortPath (file) + ".");
}
