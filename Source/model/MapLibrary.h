#pragma once

#include "MappingFiles.h"

#include <map>
#include <optional>
#include <vector>

/** The user's library of maps: maps kept by name, each an ordinary mapping file ("NAME.vask") in
    a folder of the user's data (by default $XDG_DATA_HOME, else ~/.local/share, then
    "Orvik/<application name>/maps", so the simulator keeps a library of its own), and the factory
    map of every mode beside them. The list reads every entry file with the checks of a mapping
    file (MappingFiles::check); one that does not pass is left out and named with the reason,
    never fatal. The map of an entry is read as a load reads it (MappingFiles::read).
    Writes are whole or not at all. The library never touches a workspace: mapOf gives the map
    of an entry, checked as a load checks it, for the caller to apply. */
class MapLibrary
{
public:
    /** The library in the user's data folder. */
    MapLibrary();

    /** A library in the given folder (made when the first map is kept). */
    explicit MapLibrary (const juce::File& folder);

    /** The folder of the user's library: "Orvik/<application name>/maps" under $XDG_DATA_HOME when
        it is an absolute path, else under ~/.local/share. */
    static juce::File defaultFolder();

    const juce::File& getFolder() const noexcept        { return folder; }

    /** What a kept map's file name ends with. */
    static constexpr const char* fileSuffix = ".vask";

    struct Entry
    {
        juce::String name;      ///< the name the user gave it; a factory entry's is its mode's name
        CtMode mode;            ///< the mode its map is for
        juce::File file;        ///< where it is kept; none for a factory entry
        bool factory = false;   ///< the factory map of its mode: it cannot be renamed or deleted

        bool operator== (const Entry& other) const
        {
            return name == other.name && mode == other.mode && file == other.file && factory == other.factory;
        }
    };

    /** A file of the folder that is not listed, and why. */
    struct Skipped
    {
        juce::File file;
        juce::String reason;
    };

    struct Listing
    {
        /** The kept maps by name (letter case aside), then the factory maps in mode order. */
        std::vector<Entry> entries;

        /** The files that looked like kept maps but could not be read as one. */
        std::vector<Skipped> skipped;

        /** What the skipped files were, one sentence each; empty when none was. */
        juce::String skippedText() const;
    };

    /** Every entry, reading the folder now. A file read before by this library and unchanged
        since (the same file, size and times) is not read again. */
    Listing list() const;

    /** The entries whose name holds the text (letter case aside; an empty text holds every
        name) and, when given, are for that mode. */
    static std::vector<Entry> find (const std::vector<Entry>& entries, const juce::String& text, std::optional<CtMode> mode = {});

    /** list() then find(). */
    std::vector<Entry> find (const juce::String& text, std::optional<CtMode> mode = {}) const;

    /** Why a name cannot name a kept map, or ok: an empty name, one with a path separator, "..",
        a control character, a leading dot or more than maxNameBytes bytes is refused. */
    static juce::Result checkName (const juce::String& name);

    /** The most bytes (UTF-8) a name may take: its file name stays within what file systems take. */
    static constexpr int maxNameBytes = 200;

    /** The kept map of that name (letter case aside), if there is one: what the editor asks
        about before keeping a map under a name that is taken. */
    std::optional<Entry> entryNamed (const juce::String& name) const;

    /** Keeps a map under a name (trimmed), replacing the entry of that name (letter case aside)
        if there is one; whole or not at all. Refused where a file of that name is there but cannot
        be read as a map (it is never replaced). The entry kept, or the reason it was not. */
    juce::Result keep (const juce::ValueTree& map, const juce::String& name, Entry* kept = nullptr);

    /** Gives a kept map another name (trimmed); refused for a factory entry, a name that cannot
        be used, one another entry has, or one a file that cannot be read as a map has. */
    juce::Result rename (const Entry& entry, const juce::String& newName, Entry* renamed = nullptr);

    /** Deletes a kept map; refused for a factory entry. */
    juce::Result remove (const Entry& entry);

    /** The map of an entry as a load gives it (MappingFiles::read: checked, completed from its
        mode's factory map, brought into range), ready to take the place of its mode's map; the
        controls brought into range when asked for. Nothing is given on failure. */
    juce::Result mapOf (const Entry& entry, juce::ValueTree& map, juce::Array<int>* broughtIntoRange = nullptr) const;

private:
    juce::File fileFor (const juce::String& name) const;

    /** What tells one content of a file from another without reading it: which file it is on
        its device, its size and its times to the nanosecond. */
    struct Stamp
    {
        juce::int64 device = 0, inode = 0, size = -1, modified = 0, changed = 0;
        bool operator== (const Stamp& o) const
        {
            return device == o.device && inode == o.inode && size == o.size && modified == o.modified && changed == o.changed;
        }
    };

    static Stamp stampOf (const juce::File& file);

    /** What a file of the folder was found to be when it was last read. */
    struct Known
    {
        Stamp stamp;
        std::optional<CtMode> mode;     // none: skipped
        juce::String reason;
    };

    juce::File folder;
    mutable std::map<juce::String, Known> known;
};
