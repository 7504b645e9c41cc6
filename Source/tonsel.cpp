#include "tonsel.h"

#include <chrono>
#include <map>
#include <thread>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace
{
    juce::String& portOfProcess()
    {
        static juce::String port;
        return port;
    }
}

namespace
{
    const juce::String modesKey { "modes" };
    const juce::String followKeyboardKey { "followKeyboard" };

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

    juce::uint8 lowByte (int v) noexcept     { return (juce::uint8) (v & 0xFF); }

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
    static juce::String name { "Tonsel" };
    return name;
}

Settings::Settings()
{
    const auto storage = makeOptions();
    setStorageParameters (storage);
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
namespace
{
    /** A failure told as the sentence users and support pages know, followed by its reason. */
    juce::Result withHeadline (const juce::Result& result, const juce::String& headline)
    {
        if (result.wasOk())
            return result;

        auto reason = result.getErrorMessage();

        // "There is no mapping file ..." reads on as "there is no ..."; names and quotes keep their case.
        if (reason.length() > 1 && juce::CharacterFunctions::isUpperCase (reason[0]) && juce::CharacterFunctions::isLowerCase (reason[1]))
            reason = reason.substring (0, 1).toLowerCase() + reason.substring (1);

        return juce::Result::fail (headline + ": " + reason);
    }
}

class Zelmo::Impl
{
public:
    Impl()
    {
        createDefaultMaps();
        asRead = snapshot();
    }

    virtual ~Impl() = default;

    void createDefaultMaps()
    {
        if (modes.getNumChildren() > 0)
            return;

        // A new workspace starts from the factory tables, as building the factory maps of the
        // MCP modes leaves them.
        live.writeFactory();

        for (int i = 0; i < CtMode::count(); ++i)
            modes.appendChild (createDefaultMapFor (CtMode (i)), nullptr);

        setCurrentMode (CtMode (CtMode::cubase));
    }

    juce::ValueTree createDefaultMapFor (CtMode m)
    {
        // The factory maps are built once per process, from the factory tables; every
        // workspace gets copies of its own.
        static const std::vector<juce::ValueTree> factory = []
        {
            writeFactoryTables();
            std::vector<juce::ValueTree> maps;

            for (int i = 0; i < CtMode::count(); ++i)
                maps.push_back (CtMap (CtMode (i)).getState());

            return maps;
        }();

        const auto index = (int) m;
        return juce::isPositiveAndBelow (index, (int) factory.size()) ? factory[(size_t) index].createCopy()
                                                                      : CtMap (m).getState();
    }

    void resetCurrentMap()
    {
        const auto m = CtMap (currentMap).getCtMode();
        const CtMap factory (createDefaultMapFor (m));
        CtMap current (currentMap);

        // The factory tables for an MCP mode's own rows, as a factory map of it is built with.
        if (m.isMack())
            live.writeFactory();

        current.completeFrom (factory);

        // Every property a control has that the factory map does not give it (the keys' curve,
        // octave and transposition, a pedal's setting) goes; the controls stay the same nodes.
        for (int id = 1; id <= numControlIds; ++id)
            if (auto control = current.getControlById (id); control.isValid())
                control.copyPropertiesFrom (factory.getControlById (id), nullptr);

        setCurrentMode (m);
    }

    juce::ValueTree findMode (CtMode m) const
    {
        return modes.getChildWithProperty (Tags::mode, m.getSlug());
    }

    void setCurrentMode (CtMode m)
    {
        mode = m;
        currentMap = findMode (m);
        modes.setProperty (Tags::current, m.getSlug(), nullptr);
        bringTablesIntoStep();
    }

    /** The rule that keeps the editor, the files and the keyboard in agreement: for the keys,
        the pedals and wheels in every mode, and for every control of User Defined, what the
        editor shows (it reads the live tables), what Save File writes (the current map) and
        what Send Data sends (the live tables) agree. So whenever the current map changes (a
        mode switch, a load, a restore), the tables are written from the maps: the keys, pedals
        and wheels from the current map, the User Defined rows from the User Defined map. The
        editor's own edits write the map and the tables together. */
    void bringTablesIntoStep()
    {
        if (currentMap.isValid())
            applyKeysAndPedals (CtMap (currentMap));

        if (const auto userDefined = findMode (CtMode (CtMode::userDefined)); userDefined.isValid())
            applyUserDefinedRows (CtMap (userDefined));
    }

    juce::File settingsFile() const
    {
        return Settings::makeOptions().getDefaultFile();
    }

    /** What became of settings bytes handed to restore. */
    enum class Restored { maps, mapsWithSomethingLeftOut, noMaps, unreadableMaps, unreadable };

    Restored restoreSettingsFrom (const juce::MemoryBlock& bytes)
    {
        bool leftOut = false;
        auto read = Settings::readProperties (bytes, &leftOut);

        if (! read.has_value())
            return Restored::unreadable;

        // Every property is kept, so that what another version stored survives a save.
        properties = *read;
        followsKeyboard = ! properties.containsKey (followKeyboardKey) || properties[followKeyboardKey].getIntValue() != 0;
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
                CtMap (map).completeFrom (CtMap (createDefaultMapFor (CtMap (map).getCtMode())));
                bringIntoRange (map);
            }

        modes = restored;
        setCurrentMode (CtMode (modes[Tags::current].toString()));
        setPID (storedPid());
        return leftOut ? Restored::mapsWithSomethingLeftOut : Restored::maps;
    }

    void restoreSettings()
    {
        const auto file = settingsFile();

        if (! file.existsAsFile())
            return;

        const auto restored = restoreSettingsFrom (settingsFileBytes (file));
        asRead = snapshot();

        // A file, saved maps or other properties that cannot be read are kept aside, never
        // overwritten at the next save.
        if (restored == Restored::unreadable)
            file.moveFileTo (unreadableCopyOf (file));
        else if (restored == Restored::unreadableMaps || restored == Restored::mapsWithSomethingLeftOut)
            file.copyFileTo (unreadableCopyOf (file));
    }

    /** What the workspace held when it read the settings (or last wrote them): each map as
        text by its mode, the current mode, the product and the keyboard-following switch. A
        save stores only what differs from this, over what the file holds by then. */
    struct Snapshot
    {
        std::map<juce::String, juce::String> maps;
        juce::var current, product;
        bool follows = true;
    };

    Snapshot asRead;

    Snapshot snapshot() const
    {
        Snapshot taken;

        for (const auto& map : modes)
            taken.maps[CtMode (map[Tags::mode].toString()).getSlug()] = textOf (map);

        taken.current = modes[Tags::current];
        taken.product = modes[Tags::pid];
        taken.follows = followsKeyboard;
        return taken;
    }

    /** The properties as a save now stores them, over the settings another editor of the same
        user may have saved meanwhile (onDisk, when they can be read): every map, the current
        mode, the product and the keyboard-following switch this workspace changed since it read
        the settings, and for everything else what the file holds; without a readable file, all
        of this workspace's. Where both changed a mode's map, this one, saved later, wins. */
    std::optional<juce::StringPairArray> propertiesToSave (const std::optional<juce::StringPairArray>& onDisk) const
    {
        std::unique_ptr<juce::XmlElement> diskMaps;

        if (onDisk.has_value())
            if (auto parsed = orvik::SafeXml::parse ((*onDisk)[modesKey]); parsed != nullptr && parsed->hasTagName (Tags::modes.toString()))
                diskMaps = std::move (parsed);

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

        return toSave;
    }

    /** The settings as they are on disk now, when they can be read. */
    std::optional<juce::StringPairArray> settingsOnDisk() const
    {
        const auto file = settingsFile();

        if (! file.existsAsFile())
            return {};

        return Settings::readProperties (settingsFileBytes (file));
    }

    juce::MemoryBlock settingsBytes() const
    {
        const auto toSave = propertiesToSave (settingsOnDisk());
        return toSave.has_value() ? Settings::writeProperties (*toSave) : juce::MemoryBlock();
    }

    void saveSettings()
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

    /** The product the maps were stored for, when it is one the editor knows; otherwise (absent,
        or a number of no product, which the product type cannot hold) none: 0. */
    orvik::PID_S storedPid() const
    {
        // The keyboard models, and the S models before them whose maps the editor still reads.
        static constexpr int earlier[] = { orvik::PID_TONVELA_S, orvik::PID_TONVELA_3S, orvik::PID_TONVELA_4S, orvik::PID_TONVELA_5S,
                                           orvik::PID_TONVELA_6S, orvik::PID_TONVELA_8S };
        const auto stored = (int) modes[Tags::pid];

        if (orvik::KeyboardModels::withPid (stored) != nullptr)
            return (orvik::PID_S) stored;

        for (const auto k : earlier)
            if (k == stored)
                return (orvik::PID_S) k;

        return (orvik::PID_S) 0;
    }

    void setPID (orvik::PID_S p)
    {
        pid = p;
        modes.setProperty (Tags::pid, (int) p, nullptr);
    }

    juce::Result currentMappingBytes (juce::MemoryBlock& bytes) const
    {
        auto xml = currentMap.createXml();

        if (xml == nullptr)
            return juce::Result::fail ("Could not save current mapping to disk");

        juce::XmlElement::TextFormat options;
        options.dtd = {};
        options.customEncoding = "UTF-8";
        options.lineWrapLength = 60;

        bytes.reset();
        juce::MemoryOutputStream text (bytes, false);
        xml->writeTo (text, options);
        return juce::Result::ok();
    }

    juce::Result saveCurrentMapping (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (const auto made = currentMappingBytes (bytes); made.failed())
            return made;

        return withHeadline (orvik::SafeFile::write (file, bytes.getData(), bytes.getSize()), "Failed to write mapping file");
    }

    juce::Result openFile (const juce::File& file)
    {
        juce::MemoryBlock bytes;

        if (const auto read = orvik::SafeFile::read (file, bytes, (size_t) Zelmo::maxMappingFileBytes, "mapping file"); read.failed())
            return read;

        return openMapping (bytes, file.getFullPathName().quoted());
    }

    juce::Result openMapping (const juce::MemoryBlock& bytes, const juce::String& name)
    {
        if (bytes.getSize() > (size_t) Zelmo::maxMappingFileBytes)
            return juce::Result::fail (name + " is larger than " + orvik::SafeFile::sizeText ((size_t) Zelmo::maxMappingFileBytes) + ".");

        juce::String text;

        if (! orvik::SafeXml::readText (bytes, text, Zelmo::maxMappingFileBytes))
            return juce::Result::fail (name + " is not a mapping file: it is " + (bytes.isEmpty() ? "empty." : "not text."));

        const auto xml = orvik::SafeXml::parse (text);

        if (xml == nullptr)
            return juce::Result::fail (name + " is not a mapping file: it is not XML that can be read safely.");

        if (! xml->hasTagName (Tags::map.toString()))
            return juce::Result::fail (name + " is not a mapping file: its root element is <" + xml->getTagName() + ">.");

        auto loaded = orvik::SafeXml::toTree (*xml);

        if (! loaded.isValid())
            return juce::Result::fail (name + " is not a mapping file: an element names a property twice.");

        // What the file does not say keeps the factory values of its mode, the same on the
        // screen, in a saved file and in what is sent.
        CtMap (loaded).completeFrom (CtMap (createDefaultMapFor (CtMap (loaded).getCtMode())));

        // What the screen shows, Save File writes and Send Data sends is the same value: one
        // the file has out of its range is brought into it here, once.
        const auto adjusted = bringIntoRange (loaded);

        const CtMap map (loaded);
        const auto m = map.getCtMode();

        // The map is known by the canonical name of the mode it is loaded as, so the
        // workspace keeps exactly one map per mode and always has a current map.
        loaded.setProperty (Tags::mode, m.getSlug(), nullptr);

        // What loads must also come back after a restart: the map as the settings will hold
        // it stays within its share of what a restore reads.
        if (const auto saved = loaded.createXml();
            saved == nullptr || saved->toString().getNumBytesAsUTF8() > (size_t) Zelmo::maxMappingFileBytes)
            return juce::Result::fail (name + " is not loaded: its map would take more than "
                                       + orvik::SafeFile::sizeText ((size_t) Zelmo::maxMappingFileBytes) + " in the settings.");

        const auto position = modes.indexOf (findMode (m));

        if (position >= 0)
            modes.removeChild (position, nullptr);

        modes.addChild (loaded, position, nullptr);
        // Making it current also brings its keys, pedals and (in User Defined) rows into the
        // live tables.
        setCurrentMode (m);
        setPID (storedPid());
        broughtIntoRange = adjusted;

        return juce::Result::ok();
    }

    juce::Result sendCurrentMapping()
    {
        const auto deviceName = portOfProcess();
        const auto m = CtMap (currentMap).getCtMode();

        if (const auto problem = orvik::MidiPorts::serviceProblem())
            return juce::Result::fail (problem.describe ({}));

        if (deviceName.isEmpty())
            return juce::Result::fail (Zelmo::noKeyboardText);

        orvik::PortProblem why;
        auto output = orvik::MidiPorts::openOutputNamed (deviceName, false, &why);

        if (output == nullptr)
        {
            if (why.kind == orvik::PortProblem::notFound)
                return juce::Result::fail (deviceName + ": device does not exist");

            if (why.kind == orvik::PortProblem::failed)
                return juce::Result::fail (deviceName + ": could not open device: it is in use by another program or cannot be opened");

            if (why.kind == orvik::PortProblem::inUse)
                return juce::Result::fail (deviceName + ": could not open device: " + why.describe ("it"));

            return juce::Result::fail (why.describe (deviceName));
        }

        // The paced transfer keeps its pace when other programs keep the machine busy.
        const orvik::ScopedTransferScheduling scheduling;

        output->sendMessageNow (orvik::startMarker());
        output->sendMessageNow (Messages::makeStart (Zelmo::transferProductNumber (pid), m));
        orvik::pauseFor (2.0);

        orvik::Pacer pacer ([] { orvik::pauseFor (1.0); });

        juce::MidiBuffer buffer;

        for (const auto b : live.bytesToSend())
        {
            const auto nibbles = splitValue (b);
            buffer.addEvent (juce::MidiMessage (0x9F, nibbles.high, nibbles.low), 0);
            sendMidiBuffer (*output, buffer);
            buffer.clear();
            pacer.messageSent();
        }

        output->sendMessageNow (orvik::startMarker());
        pacer.messageSent();
        output->sendMessageNow (Messages::makeEnd());
        pacer.messageSent();

        // A keyboard pulled out during the transfer takes its port with it: what was sent
        // after that reached nobody.
        if (! output->isConnected())
            return juce::Result::fail (deviceName + ": the keyboard went away during the transfer; connect it and send again");

        return juce::Result::ok();
    }

    static void sendMidiBuffer (orvik::MidiOutputPort& out, const juce::MidiBuffer& buffer)
    {
        out.sendBlockOfMessagesNow (buffer);
    }

    //==============================================================================
    LiveTables& live = liveTables();
    Settings settings;
    juce::StringPairArray properties { false };
    bool followsKeyboard = true;
    bool neverSave = false;
    juce::Array<int> broughtIntoRange;
    orvik::PID_S pid = orvik::PID_TONVELA_3S_HK3;
    juce::ValueTree modes { Tags::modes };
    juce::ValueTree currentMap;
    CtMode mode { CtMode::cubase };

private:
    // Numbers from a file are brought into their field's range, so that a channel can never
    // spill into the message-type nibble and a value never becomes a status byte.
    /** Sets every number of the map's controls that lies outside what the keyboard takes (or
        is no number) to the nearest value it takes; the controls changed, by identifier. */
    static juce::Array<int> bringIntoRange (juce::ValueTree map)
    {
        struct Range { const juce::Identifier& name; int low, high; };
        const Range ranges[] = { { Tags::chan, 1, 16 }, { Tags::value, 0, 127 }, { Tags::cvva, 0, 6 }, { Tags::ocva, 4, 16 },
                                 { Tags::tranva, 0, 12 }, { Tags::susva, 0, 1 }, { Tags::cwva, 0, 1 } };
        juce::Array<int> changed;

        for (auto controls : map)
            for (auto control : controls)
                for (const auto& r : ranges)
                {
                    if (! control.hasProperty (r.name))
                        continue;

                    const auto text = control[r.name].toString().trim();
                    const auto number = juce::jlimit (r.low, r.high, text.getIntValue());

                    if (text != juce::String (number))
                    {
                        control.setProperty (r.name, number, nullptr);
                        changed.addIfNotAlreadyThere ((int) control[Tags::id]);
                    }
                }

        return changed;
    }

    static int readInt (const juce::ValueTree& node, const juce::Identifier& name, int fallback, int low, int high)
    {
        const auto v = node.getProperty (name, fallback);
        return juce::jlimit (low, high, (int) v);
    }

    struct RowSettings
    {
        int code, channel, value;
    };

    static RowSettings readRowSettings (const juce::ValueTree& node)
    {
        const auto code = Defa::getMstyForSel (CtType (node[Tags::type].toString()));
        const auto channel = readInt (node, Tags::chan, 1, 1, 16) - 1;
        const auto value = readInt (node, Tags::value, 0, 0, 127);
        return { code, channel, value };
    }

    static void writeRow (juce::uint8* row, const RowSettings& s)
    {
        row[0] = lowByte ((row[0] & 0xF0) | (s.code & 0x0F));
        row[1] = lowByte (s.code * 16 + s.channel);
        row[2] = lowByte (s.value);
    }

    void applyKeysAndPedals (const CtMap& map)
    {
        const auto keys = map.getControlById (31);
        const auto keysSettings = readRowSettings (keys);

        auto& keysBytes = live.piano;
        keysBytes[3] = lowByte (readInt (keys, Tags::cvva, 0, 0, 6));
        keysBytes[0] = lowByte ((keysBytes[0] & 0xF0) | keysSettings.channel);
        keysBytes[1] = lowByte (readInt (keys, Tags::ocva, piano0[1], 4, 16));
        keysBytes[2] = lowByte (readInt (keys, Tags::tranva, piano0[2] - 4, 0, 12) + 4);

        for (int id = 32; id <= 35; ++id)
        {
            const auto node = map.getControlById (id);
            auto* row = live.pedalRow (id);
            writeRow (row, readRowSettings (node));

            // A missing setting reads as 0, as the editor shows it.
            if (id == 32)
            {
                const bool loosening = (int) node[Tags::susva] != 0;
                row[3] = loosening ? 0x7F : 0x00;
                row[4] = loosening ? 0x00 : 0x7F;
            }
        }
    }

    void applyUserDefinedRows (const CtMap& map)
    {
        for (int id = 1; id <= 23; ++id)
        {
            // 22 shares row 0 with control 1 and has no place on the panel.
            if (id == 22)
                continue;

            const auto node = map.getControlById (id);
            auto* row = live.userDefinedRow (id);
            writeRow (row, readRowSettings (node));

            if (id == 18 || id == 20)
            {
                const bool counter = (int) node[Tags::cwva] != 0;
                row[3] = counter ? 0x40 : 0x00;
                row[4] = counter ? 0x00 : 0x40;
            }
        }
    }
};

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (Zelmo)

Zelmo::Zelmo()
    : pimpl (std::make_unique<Impl>())
{
    // A workspace starts with no connection: the port is chosen again after a restart.
    portOfProcess() = {};
}

Zelmo::~Zelmo()
{
    if (! pimpl->neverSave)
        pimpl->saveSettings();

    pimpl.reset();
    clearSingletonInstance();
}

void Zelmo::restoreSettings()                               { pimpl->restoreSettings(); }
bool Zelmo::restoreSettingsFrom (const juce::MemoryBlock& b)
{
    const auto restored = pimpl->restoreSettingsFrom (b);
    pimpl->asRead = pimpl->snapshot();
    return restored == Impl::Restored::maps || restored == Impl::Restored::mapsWithSomethingLeftOut;
}
juce::MemoryBlock Zelmo::settingsBytes() const              { return pimpl->settingsBytes(); }
void Zelmo::neverSaveSettings()                             { pimpl->neverSave = true; }
CtMode Zelmo::getCurrentCtMode() const                      { return getCurrentMap().getCtMode(); }
void Zelmo::setCtMode (CtMode mode)                         { pimpl->setCurrentMode (mode); }
void Zelmo::resetCurrentMap()                               { pimpl->resetCurrentMap(); }
CtMap Zelmo::getCurrentMap() const                          { return CtMap (pimpl->currentMap); }
void Zelmo::setPID (orvik::PID_S pid)                       { pimpl->setPID (pid); }
orvik::PID_S Zelmo::getPID() const                          { return pimpl->pid; }
const juce::String& g_lastSelectedDevice = portOfProcess();

const juce::String& chosenPort()                                    { return portOfProcess(); }
void Zelmo::setCurrentOutputDevice (const juce::String& n)          { portOfProcess() = n; }
const juce::String& Zelmo::getCurrentOutputDevice() const           { return portOfProcess(); }
juce::ValueTree Zelmo::getModes() const                     { return pimpl->modes; }

LiveTables& Zelmo::tables() noexcept                        { return pimpl->live; }
const LiveTables& Zelmo::tables() const noexcept            { return pimpl->live; }
bool Zelmo::followsKeyboard() const                   { return pimpl->followsKeyboard; }
void Zelmo::setFollowsKeyboard (bool shouldFollow)    { pimpl->followsKeyboard = shouldFollow; }
juce::Result Zelmo::sendCurrentMapping()                   { return pimpl->sendCurrentMapping(); }

int Zelmo::transferProductNumber (int pid) noexcept
{
    return ((pid >= 110 && pid <= 114) || pid == 126) ? 110 : pid;
}

int Zelmo::getMsVal (int id) const
{
    return Defa::getMsVal (getCurrentMap().getCtMode(), id);
}


juce::Result Zelmo::openFile (const juce::File& file)       { return withHeadline (pimpl->openFile (file), "Could not load mapping data"); }
juce::Result Zelmo::saveCurrentMapping (const juce::File& f) { return pimpl->saveCurrentMapping (f); }
juce::Result Zelmo::openMapping (const juce::MemoryBlock& b, const juce::String& name)
{
    return withHeadline (pimpl->openMapping (b, name), "Could not load mapping data");
}
juce::Array<int> Zelmo::controlsBroughtIntoRange() const    { return pimpl->broughtIntoRange; }
juce::Result Zelmo::currentMappingBytes (juce::MemoryBlock& b) const { return pimpl->currentMappingBytes (b); }
