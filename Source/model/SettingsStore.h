#pragma once

#include "Maps.h"

#include <map>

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
/** The settings file of a workspace's maps: read into the maps, and saved over what another
    editor of the same user may have saved meanwhile, changing only what this one changed. A
    file, saved maps or other properties that cannot be read are kept aside, never overwritten. */
class SettingsStore
{
public:
    explicit SettingsStore (Maps& maps);

    /** What became of settings bytes handed to restore. */
    enum class Restored { maps, mapsWithSomethingLeftOut, noMaps, unreadableMaps, unreadable };

    /** Takes the maps, mode, product, switch and window size the bytes hold; nothing is read
        or kept on disk. */
    Restored restoreFrom (const juce::MemoryBlock& bytes);

    /** restoreFrom the settings file, keeping aside what cannot be read. */
    void restore();

    /** The bytes the next save writes. */
    juce::MemoryBlock bytesToSave() const;

    /** Writes the settings file whole or not at all, under the settings' lock. */
    void save();

    /** Remembers the maps as they are now as what was read: a save stores what differs from it. */
    void takeSnapshot();

    /** The sizes of the editor's windows a user may choose, in percent of what the desktop's
        scale gives, smallest first. */
    static constexpr int windowSizes[] = { 100, 125, 150, 175, 200 };

    /** Whether a size is one of windowSizes. */
    static bool isWindowSize (int percent) noexcept;

    bool followsKeyboard = true;
    /** The size the user chose, one of windowSizes; 0 where they chose none (the desktop's).
        A stored value that is not one of the sizes is taken as none. */
    int windowSize = 0;
    bool neverSave = false;

private:
    struct Snapshot
    {
        std::map<juce::String, juce::String> maps;
        juce::var current, product;
        bool follows = true;
        int windowSize = 0;
    };

    Snapshot snapshot() const;
    std::optional<juce::StringPairArray> propertiesToSave (const std::optional<juce::StringPairArray>& onDisk) const;
    std::optional<juce::StringPairArray> settingsOnDisk() const;
    juce::File settingsFile() const;

    Maps& maps;
    Settings settings;
    juce::StringPairArray properties { false };
    Snapshot asRead;
};
