#pragma once

#include "DeviceSelectComponent.h"
#include "KeyboardFollower.h"
#include "StatusLine.h"
#include "MapLibrary.h"

/** What the editor's commands do: Connect, Send Data, Load File, Save File, Firmware Upgrade
    and About. They work on the workspace and tell the editor through the view they are given
    what to show afterwards; they know nothing else of the editor's window. */
class EditorCommands
{
public:
    /** What the commands need of the editor. */
    struct View
    {
        juce::Component& window;                        ///< what boxes and choosers open over
        KeyboardFollower& follower;
        StatusLine& status;
        std::function<void (int pid)> modelFound;       ///< a keyboard's model is known: show it
        std::function<void()> mapsChanged;              ///< the maps changed: mode, model, panel, boxes
        std::function<void()> connectionChanged;        ///< the chosen port changed: follow it
    };

    EditorCommands (Zelmo& workspace, View view);

    void connect();
    void sendData();
    void loadFile();
    void saveFile();
    void firmwareUpgrade();
    void about() const;

    /** The library of kept maps: a map applied from it is one step of the history. */
    void library();

    /** Every mode's map and the model in one backup file, and back (one step of the history);
        a file that cannot be read changes nothing. */
    void saveBackup();
    void restoreBackup();

    /** Brings a backup file back as Restore Backup does once it is chosen. */
    void restoreBackup (const juce::File& file);

    /** Loads a mapping file as "Load File" does once the file is chosen: the same checks,
        the same "Load Mapping" box when it fails (and then nothing changes). */
    void load (const juce::File& file);

    /** With no port chosen, the first keyboard in range, and its model. */
    void pickDeviceAutomatically();

private:
    juce::File chooseMappingFile (bool forSaving, const juce::File& start = {});

    /** Writes the current map to the file; false when it failed (and the user was told). */
    bool saveTo (juce::File file);
    static void showResult (const juce::String& title, const juce::Result& result, const juce::String& success = {});

    Zelmo& workspace;
    View view;
    juce::File lastFolder;
    MapLibrary maps;
};
