#pragma once

#include "CtMap.h"

//==============================================================================
/** The application's properties: one compressed file holding the workspace tree. */
class Settings : public juce::ApplicationProperties
{
public:
    Settings();

    /** The storage parameters the workspace uses. */
    static juce::PropertiesFile::Options makeOptions();

    /** The properties held in a settings file's bytes: the framework's binary properties
        form, packed or not, or its XML form when that is harmless. Nothing for bytes that
        are none of these (or unpack to more than any settings file of ours holds). A key or
        value that is not strict UTF-8 is left out, and leftOut (when given) says so. */
    static std::optional<juce::StringPairArray> readProperties (const juce::MemoryBlock& bytes, bool* leftOut = nullptr);

    /** A settings file's bytes holding the properties, in the packed binary form. */
    static juce::MemoryBlock writeProperties (const juce::StringPairArray& properties);

    /** The name the settings file and its folder are made from: "Tonsel", or another for a
        program whose settings must be kept apart. Set before the workspace is created. */
    static juce::String& applicationName();

    /** Set by a program that only reads the settings (the tool) before it makes a workspace:
        nothing on disk is then changed, not even an unreadable file set aside. */
    static bool& onlyRead();
};

//==============================================================================
/** The workspace: a map for every mode, the current mode, the product being edited and
    the output port to send to; it saves the settings when it goes. The application makes one
    (getInstance); the tool and tests may make more, and every workspace of a process shares
    the process's live tables. */
class Zelmo
{
public:
    Zelmo();
    virtual ~Zelmo();

    JUCE_DECLARE_SINGLETON (Zelmo, true)

    /** Replaces the factory workspace with the maps, mode and product kept in the settings. */
    void restoreSettings();

    /** restoreSettings for a settings file's bytes already in memory; true when they held
        maps that were taken. Nothing is read, moved or kept aside on disk. */
    bool restoreSettingsFrom (const juce::MemoryBlock& bytes);

    /** The bytes the next save of the settings writes. */
    juce::MemoryBlock settingsBytes() const;

    /** A workspace of a tool that must leave the settings alone: it never saves them. */
    void neverSaveSettings();

    CtMode getCurrentCtMode() const;
    void setCtMode (CtMode mode);

    /** Brings every control of the current map back to its mode's factory values (the keys,
        pedals and wheels too) and the live tables with it; the other maps are untouched. */
    void resetCurrentMap();
    CtMap getCurrentMap() const;

    /** The live byte tables this workspace writes and sends (the process's one set). */
    LiveTables& tables() noexcept;
    const LiveTables& tables() const noexcept;

    /** The factory value byte of a control in the current map's mode (Cubase's table when
        the current mode has no map). */
    int getMsVal (int id) const;

    void setPID (orvik::PID_S pid);
    orvik::PID_S getPID() const;

    /** The connection: the port this program sends to and follows (the user's choice in
        Connect, or the keyboard picked for them; empty for none). One per process, shared by
        every workspace as the live tables are, empty when a workspace is made, never saved;
        this is the one way to change it
        (g_lastSelectedDevice and chosenPort() read it). */
    void setCurrentOutputDevice (const juce::String& name);
    const juce::String& getCurrentOutputDevice() const;

    /** Whether the editor selects the control the keyboard reports; kept in the settings,
        on unless the user has turned it off. */
    bool followsKeyboard() const;
    void setFollowsKeyboard (bool shouldFollow);

    /** The tree of all maps, as it will be saved. */
    juce::ValueTree getModes() const;

    /** What Send Data and the status line say when there is no keyboard to send to, with
        what to do about it. */
    static constexpr const char* noKeyboardText = "No device selected: no keyboard is connected. Connect a Tonvela S (Harmek III) "
                                                  "keyboard by USB, or choose one with Connect";

    /** Sends the live tables to the chosen output as the keyboard's mapping transfer. */
    juce::Result sendCurrentMapping();

    /** The product number the transfer's start message carries for a workspace pid:
        the S models without Harmek III are all addressed as 110. */
    static int transferProductNumber (int pid) noexcept;

    /** The largest mapping file that loads, and the most a loaded map may take in the settings:
        eleven of them stay well inside what a restore reads. */
    static constexpr int maxMappingFileBytes = 1024 * 1024;

    /** Loads a mapping file in place of the map of the mode it names, and makes that mode current. */
    juce::Result openFile (const juce::File& file);

    /** Writes the current map to a mapping file. */
    juce::Result saveCurrentMapping (const juce::File& file);

    /** openFile for the file's bytes already in memory: the same checks, the same result;
        messages call the bytes by name. */
    juce::Result openMapping (const juce::MemoryBlock& bytes, const juce::String& name = "The mapping data");

    /** The controls (by identifier) whose numbers the last successful load found outside what
        the keyboard takes and brought into range: a channel of 99 became 16, a value of 300
        became 127. */
    juce::Array<int> controlsBroughtIntoRange() const;

    /** The bytes saveCurrentMapping writes. */
    juce::Result currentMappingBytes (juce::MemoryBlock& bytes) const;

    class Impl;

private:
    std::unique_ptr<Impl> pimpl;

    JUCE_DECLARE_NON_COPYABLE (Zelmo)
};

/** The output port name last chosen or picked automatically: the workspace's connection, read
    only (Zelmo::setCurrentOutputDevice changes it). */
extern const juce::String& g_lastSelectedDevice;

/** The port the editor sends to and follows: the workspace's connection. */
const juce::String& chosenPort();

