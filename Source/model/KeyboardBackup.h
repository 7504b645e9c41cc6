#pragma once

#include "MappingFiles.h"

#include <vector>

class Zelmo;

/** A backup of the whole keyboard: every mode's map and the chosen model in one file, UTF-8
    XML of its own versioned form (docs/backup-format.md):

        <tonsel-backup version="1" pid="135">
          <map mode="Cubase" ...> ... </map>      one per mode, each as a mapping file holds it
        </tonsel-backup>

    Reading checks the whole file before anything is given: its size, safe XML, its version,
    a product number the editor knows, and every map with the checks, completion and range
    rules of a mapping file (MappingFiles::read); a file that fails gives nothing, so its
    reader keeps the maps it has. */
namespace KeyboardBackup
{
    /** The version this program writes, and the newest it reads. */
    constexpr int version = 1;

    /** The root element's name. */
    constexpr const char* rootTag = "tonsel-backup";

    /** What a backup file's name ends with where the program proposes one. */
    constexpr const char* fileSuffix = ".tonsel-backup";

    /** What a backup file may take at most: a mapping file's limit for each mode. */
    int maxBytes();

    /** What a backup holds: the product number and the maps, one per mode, in mode order. */
    struct Contents
    {
        int pid = 0;
        std::vector<juce::ValueTree> maps;

        /** The map of a mode, or an invalid tree when the backup holds none for it. */
        juce::ValueTree mapFor (CtMode mode) const;
    };

    /** A workspace's maps and product, as a backup of it holds them (the trees are copies). */
    Contents of (const Zelmo& workspace);

    /** The bytes a backup is saved as. */
    juce::Result bytesOf (const Contents& contents, juce::MemoryBlock& bytes);

    /** Writes a backup of a workspace, whole or not at all; a failure opens with
        "Failed to write backup file". */
    juce::Result save (const Zelmo& workspace, const juce::File& file);
    juce::Result save (const Contents& contents, const juce::File& file);

    /** A backup's bytes as its product number and maps, each map ready to take the place of its
        mode's map (as MappingFiles::read gives it). Refused, with the reason and the bytes
        called by name, for anything that is not a whole backup this program can read: then
        contents is untouched. A mode the backup holds no map for (one added after it was
        written) is not in it. */
    juce::Result read (const juce::MemoryBlock& bytes, const juce::String& name, Contents& contents);

    /** Reads a backup file as every file from outside is read (regular file, size checked first),
        then as read() does. */
    juce::Result readFile (const juce::File& file, Contents& contents);
}
