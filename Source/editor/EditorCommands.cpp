// The editor's commands: Connect, Send Data, Load File, Save File, Firmware Upgrade, About.

#include "EditorCommands.h"
#include "AboutComponent.h"
#include "Panel.h"
#include "LibraryComponent.h"
#include "KeyboardBackup.h"

#include <orvik_ui/orvik_ui.h>

namespace
{
    /** A file as the status line names it: the home folder as "~". */
    juce::String shortPath (const juce::File& file)
    {
        // With a home of /home/user, /home/user/maps/a.vask becomes ~/maps/a.vask. The home folder
        // is no child of itself, so it is written out in full, like a file elsewhere.
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        return file.isAChildOf (home) ? "~/" + file.getRelativePathFrom (home) : file.getFullPathName();
    }
}

// A failed result brings its own message, so the success text can be left out where just failures
// are passed on, as load() does. The box is asynchronous: the caller goes on while it is still
// open.
void EditorCommands::showResult (const juce::String& title, const juce::Result& result, const juce::String& success)
{
    if (result.failed())
        orvik::Dialogs::showMessageAsync (orvik::Dialogs::Kind::warning, title, result.getErrorMessage());
    else
        orvik::Dialogs::showMessageAsync (orvik::Dialogs::Kind::information, title, success);
}

// The workspace is held by reference, and so are the window, follower and status line inside the
// view: they must outlive this object.
EditorCommands::EditorCommands (Zelmo& w, View v) : workspace (w), view (std::move (v)) {}

void EditorCommands::firmwareUpgrade()
{
    // The upgrader opens the keyboard's ports itself: following lets go of them meanwhile.
    view.follower.pause();
    orvik::FirmwareUpgrade::runWizardDialogModal ((int) workspace.getPID(), &view.window, true, true, false);
    // Nothing between pause and resume returns early; an exit added there would leave the follower
    // paused.
    view.follower.resume();
}

void EditorCommands::about() const
{
    orvik::WindowDialogs::showAsync (std::make_unique<AboutComponent>(), "About Tonvela S (Harmek III) Vask");
}

// Overwrites the output device without looking at the old one, unlike connect() and sendData(),
// which search when it is empty.
void EditorCommands::pickDeviceAutomatically()
{
    workspace.setCurrentOutputDevice (getFirstDevnamByPidRange (isPidInRange));
    const auto pid = (int) orvik::Product::pidFromDeviceName (workspace.getCurrentOutputDevice());

    // The model is read from the port's name. If that gives a number out of range, the workspace
    // keeps the model it had, and no such number is cast to the enum.
    if (isPidInRange (pid))
        workspace.setPID ((orvik::PID_S) pid);
}

void EditorCommands::connect()
{
    // A keyboard is looked for before the chooser is built, so that the dialog starts from a port
    // if one is found.
    if (workspace.getCurrentOutputDevice().isEmpty())
        workspace.setCurrentOutputDevice (getFirstDevnamByPidRange (isPidInRange));

    DeviceSelectComponent chooser (workspace);
    orvik::Dialogs::runModal (chooser, "Select your device", &view.window, true);
    // Both calls run however the dialog was closed, because the search above may have changed the
    // port even when the user connects nothing.
    view.modelFound ((int) orvik::Product::pidFromDeviceName (workspace.getCurrentOutputDevice()));
    view.connectionChanged();
}

void EditorCommands::sendData()
{
    if (workspace.getCurrentOutputDevice().isEmpty())
    {
        // The model is announced just for a port found here. With a port already chosen, the
        // workspace's model stays as it is, and a difference shows in the comparison below.
        workspace.setCurrentOutputDevice (getFirstDevnamByPidRange (isPidInRange));
        view.modelFound ((int) orvik::Product::pidFromDeviceName (workspace.getCurrentOutputDevice()));
    }

    view.connectionChanged();

    // A keyboard of another model than the one the map is for is asked about first, naming both.
    const auto port = workspace.getCurrentOutputDevice();
    const auto* connected = orvik::KeyboardModels::withPid ((int) orvik::Product::pidFromDeviceName (port));
    const auto* chosen = orvik::KeyboardModels::withPid ((int) workspace.getPID());

    // The question needs two known models that differ, compared by the address of their records.
    // If either is unknown, the map goes out without asking; the box is the last operand, so it
    // opens after the other tests have passed.
    if (connected != nullptr && chosen != nullptr && connected != chosen
        && ! orvik::Dialogs::askOkCancel (orvik::Dialogs::Kind::warning, "Send Mapping",
                                          port + " is a " + connected->displayName + ", but the map is for the " + chosen->displayName
                                              + " chosen at the top right. Send it to the " + connected->displayName + " anyway?",
                                          "Send", "Cancel", &view.window))
    {
        view.status.say ("Not sent: choose the " + juce::String (connected->displayName) + " at the top right to send its map.");
        return;
    }

    // An empty port is not stopped on the way here: sendCurrentMapping() is called all the same,
    // and its result decides which box appears.
    const auto result = workspace.sendCurrentMapping();
    showResult ("Send Mapping", result, "Done!");
}

// The callers read an empty File as "nothing chosen" and do no more.
juce::File EditorCommands::chooseMappingFile (bool forSaving, const juce::File& start)
{
    return forSaving ? orvik::Dialogs::chooseFileToSave ("Save Mapping", start, "*.vask")
                     : orvik::Dialogs::chooseFileToOpen ("Load Mapping", start, "*.vask");
}

void EditorCommands::loadFile()
{
    const auto file = chooseMappingFile (false);

    if (file != juce::File())
        load (file);
}

void EditorCommands::load (const juce::File& file)
{
    const auto result = workspace.openFile (file);
    // The view is told before the result is looked at, so it is brought up to date after a failed
    // load too.
    view.mapsChanged();

    if (result.failed())
    {
        showResult ("Load Mapping", result);
        return;
    }

    // Read after openFile(), so that the sentence names the mode that is current once the file is
    // in.
    const auto mode = workspace.getCurrentMap().getCtMode().getName();
    const auto adjusted = workspace.controlsBroughtIntoRange();

    if (adjusted.isEmpty())
    {
        view.status.say ("Loaded " + shortPath (file) + " into " + mode + ".");
        return;
    }

    juce::StringArray names;

    for (const auto id : adjusted)
        names.add (Panel::controlName (id));

    // A change to what the file held is said for longer: it is saved that way from now on.
    view.status.say ("Loaded " + shortPath (file) + " into " + mode + "; values out of range were brought into range: "
                    + names.joinIntoString (", ") + ".", 15.0);
}

void EditorCommands::saveFile()
{
    // The chooser proposes the mode's name, in the folder last saved to; after a failure it opens
    // again where it was, until the file is written or the user gives up (or names the same file).
    const auto proposed = (lastFolder.isDirectory() ? lastFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory))
                              .getChildFile (workspace.getCurrentMap().getCtMode().getSlug() + ".vask");
    juce::File failed;

    for (auto start = proposed;;)
    {
        auto file = chooseMappingFile (true, start);

        // The name that just failed, chosen again, counts as giving up: if a.vask could not be
        // written, a second a.vask leaves without another try, while b.vask is tried. Before a
        // failure the variable is an empty File, which matches just a cancelled chooser.
        if (file == juce::File() || file == failed)
            return;

        if (saveTo (file))
            return;

        failed = file;
        start = file;
    }
}

// True means that saveFile() is finished, which includes a refusal to replace an existing file;
// false makes it open the chooser again. The file is taken by value because its name may be
// changed here.
bool EditorCommands::saveTo (juce::File file)
{
    // A name without an extension is saved as a mapping file that Load File lists; the
    // chooser asked about replacing the name as typed, so a file of the new name is asked about here.
    if (file.getFileExtension().isEmpty() && ! file.isDirectory())
    {
        // "live" becomes "live.vask", while "live.txt" has an extension and keeps it.
        file = file.withFileExtension ("vask");

        if (file.exists()
            && ! orvik::Dialogs::askOkCancel (orvik::Dialogs::Kind::warning, "Save Mapping",
                                              file.getFileName().quoted() + " already exists in " + shortPath (file.getParentDirectory())
                                                  + ". Replace it?", "Replace", "Cancel", &view.window))
            return true;
    }

    const auto result = workspace.saveCurrentMapping (file);

    if (result.failed())
    {
        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, "Save Mapping", result.getErrorMessage());
        return false;
    }

    // Reached after a successful write, so a failed save leaves the proposed folder alone. Loading
    // does not change it either.
    lastFolder = file.getParentDirectory();
    view.status.say ("Saved " + workspace.getCurrentMap().getCtMode().getName() + " to " + shortPath (file) + ".");
    return true;
}

//==============================================================================
void EditorCommands::library()
{
    LibraryComponent dialog (maps, [this] { return workspace.getCurrentMap().getState(); });

    dialog.onApply = [this] (const MapLibrary::Entry& entry, const juce::ValueTree& map)
    {
        // A ValueTree shares its data when it is assigned; the deep copy keeps later edits in the
        // workspace out of the dialog's tree.
        workspace.takeMap (map.createCopy(), "the library's " + entry.name.quoted());
        view.mapsChanged();
        view.status.say ("Applied " + entry.name.quoted() + " to " + CtMode (entry.mode).getName() + "; Ctrl+Z takes it back.");
    };
    dialog.onSaid = [this] (const juce::String& sentence) { view.status.say (sentence); };
    // The reference to the local dialog holds because the dialog stays on this stack frame until
    // runModal() returns.
    dialog.onClose = [&dialog]
    {
        if (auto* window = dialog.findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState (0);
    };

    orvik::Dialogs::runModal (dialog, LibraryComponent::title, &view.window, true);
}

void EditorCommands::saveBackup()
{
    const auto home = lastFolder.isDirectory() ? lastFolder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    auto file = orvik::Dialogs::chooseFileToSave ("Save Backup", home.getChildFile (juce::String ("Tonsel") + KeyboardBackup::fileSuffix),
                                                  juce::String ("*") + KeyboardBackup::fileSuffix);

    if (file == juce::File())
        return;

    // The suffix is added to the whole name instead of replacing an extension, so "set.old" keeps
    // its ".old". A name ending in the suffix in other letter case is left as typed.
    if (! file.getFileName().endsWithIgnoreCase (KeyboardBackup::fileSuffix) && ! file.isDirectory())
        file = file.getSiblingFile (file.getFileName() + KeyboardBackup::fileSuffix);

    if (const auto saved = KeyboardBackup::save (workspace, file); saved.failed())
    {
        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, "Save Backup", saved.getErrorMessage());
        return;
    }

    lastFolder = file.getParentDirectory();
    view.status.say ("Saved every mode's map and the model to " + shortPath (file) + ".");
}

void EditorCommands::restoreBackup()
{
    const auto file = orvik::Dialogs::chooseFileToOpen ("Restore Backup", lastFolder, juce::String ("*") + KeyboardBackup::fileSuffix);

    if (file != juce::File())
        restoreBackup (file);
}

void EditorCommands::restoreBackup (const juce::File& file)
{
    KeyboardBackup::Contents contents;

    // Reading fills a local object first, so a file that fails returns before the workspace is
    // touched.
    if (const auto read = KeyboardBackup::readFile (file, contents); read.failed())
    {
        orvik::Dialogs::showMessage (orvik::Dialogs::Kind::warning, "Restore Backup", read.getErrorMessage() + " Nothing was changed.");
        return;
    }

    std::vector<juce::ValueTree> copies;

    for (const auto& map : contents.maps)
        copies.push_back (map.createCopy());

    // The maps and the model go over in a single call, which lets one undo step cover them all.
    workspace.takeMaps (copies, (orvik::PID_S) contents.pid, "the backup " + shortPath (file).quoted());
    view.mapsChanged();
    view.status.say ("Brought back every mode's map and the model from " + shortPath (file) + "; Ctrl+Z takes them back.");
}
