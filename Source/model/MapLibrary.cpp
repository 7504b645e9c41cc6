/*
 * Keeps maps as files in one folder, an entry's name being its file name without the suffix, and
 * offers the factory maps beside them as entries without a file. Lookups by name or text go
 * through list(), which checks each file and remembers the outcome in known, by path and stamp, so
 * an unchanged file is not read again. keep() and rename() check the name, then look for a clash,
 * and touch the disk last. Those two and remove() drop the path they changed from known once they
 * succeed.
 */
#include "MapLibrary.h"
#include "SettingsStore.h"

#if JUCE_LINUX || JUCE_BSD
 #include <sys/stat.h>
#endif

namespace
{
    /** Reads a mapping file's bytes as a load does; the map, or the reason it cannot be one. */
    juce::Result readEntryFile (const juce::File& file, juce::ValueTree& map, juce::Array<int>& adjusted)
    {
        juce::MemoryBlock bytes;

        if (const auto read = MappingFiles::readFile (file, bytes); read.failed())
            return read;

        return MappingFiles::read (bytes, file.getFileName().quoted(), map, adjusted);
    }

    bool sameName (const juce::String& a, const juce::String& b)
    {
        // "Live" and " live " are one entry, even where the file system would hold both as
        // separate files.
        return a.trim().equalsIgnoreCase (b.trim());
    }

    juce::Result refusedForFactory (const MapLibrary::Entry& entry, const char* what)
    {
        return juce::Result::fail (entry.name.quoted() + " is a factory map: it cannot be " + what + ".");
    }
}

MapLibrary::MapLibrary() : MapLibrary (defaultFolder()) {}

MapLibrary::MapLibrary (const juce::File& f) : folder (f) {}

juce::File MapLibrary::defaultFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // An unset, empty or relative XDG_DATA_HOME falls back to ~/.local/share.
    const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg)
                                                       : juce::File ("~").getChildFile (".local/share");
    return base.getChildFile ("Orvik").getChildFile (Settings::applicationName()).getChildFile ("maps");
}

juce::String MapLibrary::Listing::skippedText() const
{
    juce::StringArray lines;

    for (const auto& s : skipped)
        lines.add (s.reason);

    return lines.joinIntoString ("\n");
}

juce::Result MapLibrary::checkName (const juce::String& given)
{
    // The trimmed name is what is checked, and fileFor() trims as well, so outer spaces neither
    // fail a name nor reach the disk.
    const auto name = given.trim();

    if (name.isEmpty())
        return juce::Result::fail ("A kept map needs a name.");

    const auto refused = [&name] (const juce::String& why)
    {
        return juce::Result::fail (name.quoted() + " cannot name a kept map: " + why + ".");
    };

    for (auto* separator : { "/", "\\" })
        if (name.contains (separator))
            return refused (juce::String ("it holds a \"") + separator + "\"");

    if (name.contains (".."))
        return refused ("it holds \"..\"");

    // Refuses the codes below 0x20, and 0x7f up to 0x9f; 0xa0 and above pass this test.
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
        if (const auto c = *p; c < 0x20 || (c >= 0x7f && c < 0xa0))
            return refused ("it holds a control character");

    if (name.startsWithChar ('.'))
        return refused ("it starts with a dot");

    // Counted in UTF-8 bytes, not characters, so a name of ten "é" takes twenty.
    if ((int) name.getNumBytesAsUTF8() > maxNameBytes)
        return refused ("it is longer than " + juce::String (maxNameBytes) + " bytes");

    return juce::Result::ok();
}

MapLibrary::Stamp MapLibrary::stampOf (const juce::File& file)
{
    Stamp stamp;

   #if JUCE_LINUX || JUCE_BSD
    struct stat info {};

    // When stat fails the stamp keeps its default values. The inode tells a file swapped in under
    // the same name, and the change time tells a rewrite whose modification time was set back.
    // Times are joined into nanoseconds: 2 s and 5 ns give 2000000005.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
        stamp = { (juce::int64) info.st_dev, (juce::int64) info.st_ino, (juce::int64) info.st_size,
                  (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec,
                  (juce::int64) info.st_ctim.tv_sec * 1000000000 + info.st_ctim.tv_nsec };
   #else
    stamp.size = file.getSize();
    stamp.modified = file.getLastModificationTime().toMilliseconds();
   #endif

    return stamp;
}

namespace
{
    juce::Result refusedForUnreadableFile (const juce::File& file)
    {
        return juce::Result::fail ("The library holds a file " + file.getFileName().quoted()
                                   + " that cannot be read as a map: rename or remove it first.");
    }
}

juce::File MapLibrary::fileFor (const juce::String& name) const
{
    // The name must have passed checkName() first: a separator or ".." in it would lead
    // getChildFile() out of the folder.
    return folder.getChildFile (name.trim() + fileSuffix);
}

MapLibrary::Listing MapLibrary::list() const
{
    Listing listing;
    // Takes the place of known at the end. It holds just the files found this time, so those gone
    // from the folder are forgotten.
    std::map<juce::String, Known> seen;

    if (folder.isDirectory())
    {
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + fileSuffix))
        {
            const auto path = file.getFullPathName();
            // Taken before the file is read: if the file changes during the read, the remembered
            // stamp is the older one and the next listing reads it again.
            const auto stamp = stampOf (file);
            auto found = known.find (path);
            Known k;

            if (found != known.end() && found->second.stamp == stamp)
            {
                // A refusal is reused like a success: the reason kept with the stamp lists the
                // file as skipped without opening it.
                k = found->second;
            }
            else
            {
                k.stamp = stamp;
                juce::MemoryBlock bytes;
                CtMode mode;
                auto read = MappingFiles::readFile (file, bytes);

                if (read.wasOk())
                    read = MappingFiles::check (bytes, file.getFileName().quoted(), mode);

                // Exactly one of mode and reason is filled in, and the choice between entries and
                // skipped below rests on whether mode has a value.
                if (read.wasOk())
                    k.mode = mode;
                else
                    k.reason = read.getErrorMessage();
            }

            seen[path] = k;

            if (k.mode.has_value())
                listing.entries.push_back ({ file.getFileNameWithoutExtension(), *k.mode, file, false });
            else
                listing.skipped.push_back ({ file, k.reason });
        }
    }

    known = std::move (seen);

    std::sort (listing.entries.begin(), listing.entries.end(), [] (const Entry& a, const Entry& b)
    {
        // Natural order puts "Map 2" before "Map 10", letter case aside. Names equal in that order
        // fall back to an exact comparison, so "Live" and "live" do not change places between
        // listings.
        const auto order = a.name.compareNatural (b.name, false);
        return order != 0 ? order < 0 : a.name < b.name;
    });

    std::sort (listing.skipped.begin(), listing.skipped.end(), [] (const Skipped& a, const Skipped& b)
    {
        return a.file.getFileName() < b.file.getFileName();
    });

    // Added after the sort, so the factory maps stay behind the kept ones, in mode order.
    for (int m = 0; m < CtMode::count(); ++m)
        listing.entries.push_back ({ CtMode (m).getName(), CtMode (m), {}, true });

    return listing;
}

std::vector<MapLibrary::Entry> MapLibrary::find (const std::vector<Entry>& entries, const juce::String& text, std::optional<CtMode> mode)
{
    std::vector<Entry> found;
    const auto wanted = text.trim();

    // Both conditions must hold; blank text or an absent mode lets everything through. The order
    // of the entries given is preserved.
    for (const auto& e : entries)
        if ((wanted.isEmpty() || e.name.containsIgnoreCase (wanted)) && (! mode.has_value() || e.mode == *mode))
            found.push_back (e);

    return found;
}

std::vector<MapLibrary::Entry> MapLibrary::find (const juce::String& text, std::optional<CtMode> mode) const
{
    return find (list().entries, text, mode);
}

std::optional<MapLibrary::Entry> MapLibrary::entryNamed (const juce::String& name) const
{
    // Factory entries are passed over, so a kept map may carry a mode's name. Files listed as
    // skipped are not found here, which is why keep() and rename() also test whether the target
    // file exists.
    for (const auto& e : list().entries)
        if (! e.factory && sameName (e.name, name))
            return e;

    return std::nullopt;
}

juce::Result MapLibrary::keep (const juce::ValueTree& map, const juce::String& given, Entry* kept)
{
    const auto name = given.trim();

    if (const auto checked = checkName (name); checked.failed())
        return checked;

    const auto file = fileFor (name);
    const auto before = entryNamed (name);

    // The path may be taken when it belongs to the entry being replaced. Anything else there is
    // refused before the save could write over it.
    if (file.exists() && ! (before.has_value() && before->file == file))
        return refusedForUnreadableFile (file);

    // Returning here leaves the entry under its earlier spelling in place, as its file is deleted
    // further down.
    if (const auto saved = MappingFiles::save (map, file); saved.failed())
        return saved;

    // The name the user gave now is the entry's name: the entry it replaces, known under the
    // same name in other letters, goes once the new file is whole.
    if (before.has_value() && before->file != file)
        before->file.deleteFile();

    known.erase (file.getFullPathName());

    // The mode comes from the map itself, and the name is the trimmed one.
    if (kept != nullptr)
        *kept = { name, CtMap (map).getCtMode(), file, false };

    return juce::Result::ok();
}

juce::Result MapLibrary::rename (const Entry& entry, const juce::String& given, Entry* renamed)
{
    if (entry.factory)
        return refusedForFactory (entry, "renamed");

    const auto name = given.trim();

    if (const auto checked = checkName (name); checked.failed())
        return checked;

    if (! entry.file.existsAsFile())
        return juce::Result::fail ("There is no kept map " + entry.name.quoted() + " any more.");

    // Finding the entry itself is no clash, so "live" can become "Live".
    if (const auto other = entryNamed (name); other.has_value() && other->file != entry.file)
        return juce::Result::fail ("There is already a kept map named " + other->name.quoted() + ".");

    const auto file = fileFor (name);

    // Must come before the move, because JUCE's moveFileTo() deletes a file already at the
    // destination.
    if (file != entry.file && file.exists())
        return refusedForUnreadableFile (file);

    // One rename of the file system: the entry is under its old name or its new one, never
    // under neither.
    if (file != entry.file && ! entry.file.moveFileTo (file))
        return juce::Result::fail (entry.name.quoted() + " could not be renamed to " + name.quoted() + ".");

    known.erase (entry.file.getFullPathName());

    if (renamed != nullptr)
        *renamed = { name, entry.mode, file, false };

    return juce::Result::ok();
}

juce::Result MapLibrary::remove (const Entry& entry)
{
    if (entry.factory)
        return refusedForFactory (entry, "deleted");

    // Tested separately because JUCE's deleteFile() also reports success for a file that does not
    // exist.
    if (! entry.file.existsAsFile())
        return juce::Result::fail ("There is no kept map " + entry.name.quoted() + " any more.");

    if (! entry.file.deleteFile())
        return juce::Result::fail (entry.name.quoted() + " could not be deleted.");

    known.erase (entry.file.getFullPathName());
    return juce::Result::ok();
}

juce::Result MapLibrary::mapOf (const Entry& entry, juce::ValueTree& map, juce::Array<int>* broughtIntoRange) const
{
    // Results are gathered in locals and handed over after success, so a failed read leaves the
    // caller's map and broughtIntoRange as they were.
    juce::ValueTree read;
    juce::Array<int> adjusted;
    juce::Result result = juce::Result::ok();

    if (entry.factory)
    {
        // The factory map goes through the same reading as a kept one, so whoever applies an
        // entry gets one shape of map whichever it is.
        juce::MemoryBlock bytes;
        result = MappingFiles::bytesOf (Maps::factoryMapFor (entry.mode), bytes);

        if (result.wasOk())
            result = MappingFiles::read (bytes, entry.name.quoted(), read, adjusted);
    }
    else
    {
        result = readEntryFile (entry.file, read, adjusted);
    }

    if (result.failed())
        return result;

    map = read;

    if (broughtIntoRange != nullptr)
        *broughtIntoRange = adjusted;

    return juce::Result::ok();
}
