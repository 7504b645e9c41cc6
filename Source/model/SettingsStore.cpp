#include "SettingsStore.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace
{
    const juce::String modesKey { "modes" };
    const juce::String followKeyboardKey { "followKeyboard" };
    const juce::String windowSizeKey { "windowSize" };

    /** Where a settings file that cannot be read is kept, so that nothing of it is lost. */
    juce::File unreadableCopyOf (const juce::File& file)
    {
        return file.getSiblingFile (file.getFileName() + ".unreadable");
    }

    // The settings file's own binary forms, as the framework's properties file writes them.
    const int plainMagic      = (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P');
    const int compressedMagic = (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P');

    /** No settings file of ours comes near this, even with eleven maps of the largest size
        that loads; what is larger, packed or unpacked, is not read. */
    constexpr size_t maxSettingsBytes = 64 * 1024 * 1024;

    /** The settings file's bytes, read as every file from outside is (without waiting, a
        regular file only, within the limit); none when it cannot be read. */
    juce::MemoryBlock settingsFileBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (orvik::SafeFile::read (file, bytes, maxSettingsBytes, "settings file").failed())
            bytes.reset();

        return bytes;
    }

    /** A settings file that cannot be read is moved aside under another name before anything
        is written over it, so that nothing of it is lost. */
    void setAsideUnreadableSettingsFile (const juce::File& file)
    {
        if (file.existsAsFile() && ! Settings::readProperties (settingsFileBytes (file)).has_value())
            file.moveFileTo (unreadableCopyOf (file));
    }

    /** A tree as one line of XML: how two states of a map are compared. */
    juce::String textOf (const juce::ValueTree& tree)
    {
        const auto xml = tree.createXml();
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
    }

    /** Holds the settings' lock file while it lives: editors of one user (on two displays, or
        a remote session) read, merge and write the settings one after the other. Waits a few
        seconds at most; a lock that cannot be had (a folder that may not be written, a holder
        that hangs) never stops the save. */
    class SettingsLock
    {
    public:
        explicit SettingsLock (const juce::File& settings)
        {
           #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
            settings.getParentDirectory().createDirectory();
            const auto path = settings.getSiblingFile (settings.getFileName() + ".lock").getFullPathName();
            fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

            for (int attempt = 0; fd >= 0 && attempt < 100; ++attempt)
            {
                if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
                {
                    locked = true;
                    break;
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }
           #else
            juce::ignoreUnused (settings);
           #endif
        }

        ~SettingsLock()
        {
           #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
            if (fd >= 0)
            {
                if (locked)
                    ::flock (fd, LOCK_UN);

                ::close (fd);
            }
           #endif
        }

        bool isLocked() const noexcept  { return locked; }

    private:
        int fd = -1;
        bool locked = false;

        JUCE_DECLARE_NON_COPYABLE (SettingsLock)
    };

}

//==============================================================================
juce::PropertiesFile::Options Settings::makeOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName     = applicationName();
    options.folderName          = "Orvik/" + applicationName();
    options.filenameSuffix      = ".conf";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers    = true;
    options.storageFormat       = juce::PropertiesFile::storeAsCompressedBinary;

    // The workspace writes the file itself, whole or not at all (see Zelmo), so the framework's
    // writer, which can leave a cut-short file behind, never runs.
    options.doNotSave           = true;

   #if JUCE_LINUX || JUCE_BSD
    // The framework's all-users location here is a system folder; the settings belong in
    // the user's configuration folder instead.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg)
                                                       : juce::File ("~").getChildFile (".config");
    options.folderName = base.getChildFile ("Orvik/" + applicationName()).getFullPathName();
   #elif JUCE_WINDOWS
    // The user's roaming application-data folder (%APPDATA%), as the environment names it.
    const auto appData = juce::SystemStats::getEnvironmentVariable ("APPDATA", {});
    const auto base = juce::File::isAbsolutePath (appData) ? juce::File (appData)
                                                           : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    options.folderName = base.getChildFile ("Orvik/" + applicationName()).getFullPathName();
   #endif

    return options;
}

juce::String& Settings::applicationName()
{
    return orvik::Context::current().names.settings;
}

bool& Settings::onlyRead()
{
    return orvik::Context::current().names.settingsOnlyRead;
}

Settings::Settings()
{
    const auto storage = makeOptions();
    setStorageParameters (storage);

    if (! onlyRead())
        setAsideUnreadableSettingsFile (storage.getDefaultFile());
}

std::optional<juce::StringPairArray> Settings::readProperties (const juce::MemoryBlock& bytes, bool* leftOut)
{
    if (leftOut != nullptr)
        *leftOut = false;

    if (bytes.getSize() < 4 || bytes.getSize() > maxSettingsBytes)
        return {};

    juce::StringPairArray properties (false);
    juce::MemoryInputStream whole (bytes, false);
    const auto magic = whole.readInt();

    if (magic == plainMagic || magic == compressedMagic)
    {
        juce::MemoryBlock plain;

        if (magic == compressedMagic)
        {
            juce::MemoryInputStream packed (static_cast<const char*> (bytes.getData()) + 4, bytes.getSize() - 4, false);
            juce::GZIPDecompressorInputStream unpacked (packed);
            unpacked.readIntoMemoryBlock (plain, (ssize_t) maxSettingsBytes + 1);

            if (plain.getSize() > maxSettingsBytes || ! unpacked.isExhausted())
                return {};
        }
        else
        {
            plain.append (static_cast<const char*> (bytes.getData()) + 4, bytes.getSize() - 4);
        }

        // A count, then each key and value as zero-ended UTF-8 (the last may end with the
        // data); an empty key is skipped. Zeros after the data keep the reading of a broken
        // last character inside the block.
        const auto dataSize = plain.getSize();
        plain.append ("\0\0\0\0", 4);
        const auto* p = static_cast<const char*> (plain.getData());
        const auto* const end = p + dataSize;

        // Text that is not strict UTF-8 cannot be written back as it was read, so a pair
        // holding any is left out (and the caller told), never taken in changed.
        auto next = [&p, end] (bool& valid)
        {
            const auto* zero = static_cast<const char*> (std::memchr (p, 0, (size_t) (end - p)));
            const auto* stop = zero != nullptr ? zero : end;
            valid = orvik::SafeXml::isValidUtf8 (p, (size_t) (stop - p));
            const juce::String text { juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 (stop) };
            p = zero != nullptr ? zero + 1 : end;
            return text;
        };

        auto count = dataSize >= 4 ? (int) juce::ByteOrder::littleEndianInt (p) : 0;
        p = dataSize >= 4 ? p + 4 : end;

        while (--count >= 0 && p < end)
        {
            bool keyValid = false, valueValid = false;
            const auto key = next (keyValid);
            const auto value = next (valueValid);

            if (key.isEmpty())
                continue;

            if (keyValid && valueValid)
                properties.set (key, value);
            else if (leftOut != nullptr)
                *leftOut = true;
        }

        return properties;
    }

    // The properties file's XML form, read only when it is harmless: no outside entities or
    // documents, and no value with an element after text (which cannot be written back).
    juce::String text;

    if (! orvik::SafeXml::readText (bytes, text) || ! orvik::SafeXml::isSafeText (text))
        return {};

    const auto xml = orvik::SafeXml::parse (text);

    if (xml == nullptr || ! xml->hasTagName ("PROPERTIES") || orvik::SafeXml::hasTextBeforeElements (*xml))
        return {};

    for (auto* e : xml->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");

        if (name.isNotEmpty())
            properties.set (name, e->getFirstChildElement() != nullptr
                                      ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                      : e->getStringAttribute ("val"));
    }

    return properties;
}

juce::MemoryBlock Settings::writeProperties (const juce::StringPairArray& properties)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    out.writeInt (compressedMagic);

    {
        juce::GZIPCompressorOutputStream packed (out, 9);
        packed.writeInt (properties.size());

        for (int i = 0; i < properties.size(); ++i)
        {
            packed.writeString (properties.getAllKeys()[i]);
            packed.writeString (properties.getAllValues()[i]);
        }
    }

    out.flush();
    return bytes;
}

//==============================================================================
bool SettingsStore::isWindowSize (int percent) noexcept
{
    return std::find (std::begin (windowSizes), std::end (windowSizes), percent) != std::end (windowSizes);
}

SettingsStore::SettingsStore (Maps& m) : maps (m)
{
    takeSnapshot();
}

juce::File SettingsStore::settingsFile() const
{
    return Settings::makeOptions().getDefaultFile();
}

void SettingsStore::takeSnapshot()
{
    asRead = snapshot();
}

SettingsStore::Restored SettingsStore::restoreFrom (const juce::MemoryBlock& bytes)
{
    bool leftOut = false;
    auto read = Settings::readProperties (bytes, &leftOut);

    if (! read.has_value())
        return Restored::unreadable;

    // Every property is kept, so that what another version stored survives a save.
    properties = *read;
    followsKeyboard = ! properties.containsKey (followKeyboardKey) || properties[followKeyboardKey].getIntValue() != 0;
    const auto size = properties[windowSizeKey].trim();
    windowSize = size.containsOnly ("0123456789") && isWindowSize (size.getIntValue()) ? size.getIntValue() : 0;
    const auto saved = properties[modesKey];
    auto xml = orvik::SafeXml::parse (saved);

    if (xml == nullptr)
        return saved.isNotEmpty() || leftOut ? Restored::unreadableMaps : Restored::noMaps;

    auto restored = orvik::SafeXml::toTree (*xml);

    if (! restored.isValid())
        return Restored::unreadableMaps;

    // A map that leaves something out has the factory values of its mode there, as a
    // loaded mapping file has.
    for (auto map : restored)
        if (map.hasType (Tags::map))
        {
            Maps::completeFromFactory (map);
            Maps::bringIntoRange (map);
        }

    maps.replaceAll (restored);
    maps.setPid (maps.storedPid());
    return leftOut ? Restored::mapsWithSomethingLeftOut : Restored::maps;
}

void SettingsStore::restore()
{
    const auto file = settingsFile();

    if (! file.existsAsFile())
        return;

    const auto restored = restoreFrom (settingsFileBytes (file));
    takeSnapshot();

    // A file, saved maps or other properties that cannot be read are kept aside, never
    // overwritten at the next save.
    if (restored == Restored::unreadable)
        file.moveFileTo (unreadableCopyOf (file));
    else if (restored == Restored::unreadableMaps || restored == Restored::mapsWithSomethingLeftOut)
        file.copyFileTo (unreadableCopyOf (file));
}

/** What the workspace held when it read the settings (or last wrote them): each map as text by
    its mode, the current mode, the product, the keyboard-following switch and the window size.
    A save stores only what differs from this, over what the file holds by then. */
SettingsStore::Snapshot SettingsStore::snapshot() const
{
    Snapshot taken;
    const auto& modes = maps.tree();

    for (const auto& map : modes)
        taken.maps[CtMode (map[Tags::mode].toString()).getSlug()] = textOf (map);

    taken.current = modes[Tags::current];
    taken.product = modes[Tags::pid];
    taken.follows = followsKeyboard;
    taken.windowSize = windowSize;
    return taken;
}

/** The properties as a save now stores them, over the settings another editor of the same
    user may have saved meanwhile (onDisk, when they can be read): every map, the current
    mode, the product, the keyboard-following switch and the window size this workspace changed
    since it read the settings, and for everything else what the file holds; without a readable file, all
    of this workspace's. Where both changed a mode's map, this one, saved later, wins. */
std::optional<juce::StringPairArray> SettingsStore::propertiesToSave (const std::optional<juce::StringPairArray>& onDisk) const
{
    std::unique_ptr<juce::XmlElement> diskMaps;

    if (onDisk.has_value())
        if (auto parsed = orvik::SafeXml::parse ((*onDisk)[modesKey]); parsed != nullptr && parsed->hasTagName (Tags::modes.toString()))
            diskMaps = std::move (parsed);

    const auto& modes = maps.tree();
    auto xml = modes.createXml();

    if (xml == nullptr)
        return {};

    auto toSave = onDisk.has_value() ? *onDisk : properties;
    const auto merging = diskMaps != nullptr;

    if (diskMaps != nullptr)
    {
        for (const auto& map : modes)
        {
            const auto slug = CtMode (map[Tags::mode].toString()).getSlug();

            if (const auto before = asRead.maps.find (slug); before != asRead.maps.end() && before->second == textOf (map))
                continue;

            auto mine = map.createXml();

            if (mine == nullptr)
                return {};

            juce::XmlElement* theirs = nullptr;

            for (auto* child : diskMaps->getChildIterator())
                if (CtMode (child->getStringAttribute (Tags::mode.toString())).getSlug() == slug)
                    theirs = child;

            if (theirs != nullptr)
                diskMaps->replaceChildElement (theirs, mine.release());
            else
                diskMaps->addChildElement (mine.release());
        }

        for (const auto& [name, value, before] : { std::tuple { Tags::current, modes[Tags::current], asRead.current },
                                                   std::tuple { Tags::pid, modes[Tags::pid], asRead.product } })
            if (value != before || ! diskMaps->hasAttribute (name.toString()))
                diskMaps->setAttribute (name, value.toString());

        xml = std::move (diskMaps);
    }

    toSave.set (modesKey, xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    if (! merging || followsKeyboard != asRead.follows)
    {
        if (! followsKeyboard)
            toSave.set (followKeyboardKey, "0");
        else
            toSave.remove (juce::StringRef (followKeyboardKey));
    }

    if (! merging || windowSize != asRead.windowSize)
    {
        if (isWindowSize (windowSize))
            toSave.set (windowSizeKey, juce::String (windowSize));
        else
            toSave.remove (juce::StringRef (windowSizeKey));
    }

    return toSave;
}

/** The settings as they are on disk now, when they can be read. */
std::optional<juce::StringPairArray> SettingsStore::settingsOnDisk() const
{
    const auto file = settingsFile();

    if (! file.existsAsFile())
        return {};

    return Settings::readProperties (settingsFileBytes (file));
}

juce::MemoryBlock SettingsStore::bytesToSave() const
{
    const auto toSave = propertiesToSave (settingsOnDisk());
    return toSave.has_value() ? Settings::writeProperties (*toSave) : juce::MemoryBlock();
}

void SettingsStore::save()
{
    const SettingsLock lock (settingsFile());
    const auto toSave = propertiesToSave (settingsOnDisk());

    if (! toSave.has_value())
        return;

    // Written beside the file, read back byte for byte, then moved over it: a write that
    // fails part way (a full disk, a file-size limit) leaves the previous settings. The
    // bytes are read back as settings first, so a fault of the writer never replaces them.
    const auto bytes = Settings::writeProperties (*toSave);
    const auto readBack = Settings::readProperties (bytes);

    if (readBack.has_value() && *readBack == *toSave
        && orvik::SafeFile::replaceWithData (settingsFile(), bytes.getData(), bytes.getSize()))
        asRead = snapshot();
}

