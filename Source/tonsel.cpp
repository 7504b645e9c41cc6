#include "tonsel.h"

#include <chrono>
#include <thread>

namespace
{
    const juce::String modesKey { "modes" };
    const juce::String followKeyboardKey { "followKeyboard" };

    /** Where a settings file that cannot be read is kept, so that nothing of it is lost. */
    juce::File unreadableCopyOf (const juce::File& file)
    {
        return file.getSiblingFile (file.getFileName() + ".unreadable");
    }

    /** The properties file falls back to the framework's file-based XML reader for anything
        that is not in its binary form; such a file is only read here if it is harmless, and
        otherwise kept aside under another name so that nothing of it is lost. */
    void setAsideUnsafeSettingsFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return;

        {
            juce::FileInputStream in (file);

            if (! in.openedOk())
                return;

            const auto magic = in.readInt();

            if (magic == (int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P')
                 || magic == (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'))
                return;
        }

        juce::String text;

        if (orvik::SafeXml::readTextFile (file, text) && orvik::SafeXml::isSafeText (text))
        {
            // The framework writes each value it reads back to text, which crashes on an
            // element that follows a text node; such a file is refused before that.
            const auto xml = orvik::SafeXml::parse (text);

            if (xml == nullptr || ! orvik::SafeXml::hasTextBeforeElements (*xml))
                return;
        }

        file.moveFileTo (unreadableCopyOf (file));
    }

    juce::uint8 lowByte (int v) noexcept     { return (juce::uint8) (v & 0xFF); }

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
    const auto options = makeOptions();
    setStorageParameters (options);
    setAsideUnsafeSettingsFile (options.getDefaultFile());
}

//==============================================================================
class Zelmo::Impl
{
public:
    Impl()
    {
        createDefaultMaps();
    }

    virtual ~Impl() = default;

    void createDefaultMaps()
    {
        if (modes.getNumChildren() > 0)
            return;

        for (int i = 0; i < CtMode::numModes; ++i)
            modes.appendChild (createDefaultMapFor (CtMode (i)), nullptr);

        setCurrentMode (CtMode (CtMode::cubase));
    }

    juce::ValueTree createDefaultMapFor (CtMode m)
    {
        return CtMap (m).getState();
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

    juce::PropertiesFile* settingsFile()
    {
        return settings.getCommonSettings (true);
    }

    void restoreSettings()
    {
        auto* file = settingsFile();

        if (file == nullptr)
            return;

        followsKeyboard = file->getBoolValue (followKeyboardKey, true);
        const auto saved = file->getValue (modesKey);
        auto xml = orvik::SafeXml::parse (saved);

        if (xml == nullptr)
        {
            // Saved maps that cannot be read are kept aside, never overwritten by the factory
            // maps at the next save.
            if (saved.isNotEmpty())
                file->getFile().copyFileTo (unreadableCopyOf (file->getFile()));

            return;
        }

        modes = juce::ValueTree::fromXml (*xml);
        setCurrentMode (CtMode (modes[Tags::current].toString()));
        setPID ((orvik::PID_S) (int) modes[Tags::pid]);
    }

    void saveSettings()
    {
        auto xml = modes.createXml();
        auto* file = settingsFile();

        if (xml == nullptr || file == nullptr)
            return;

        file->setValue (modesKey, xml.get());

        if (! followsKeyboard)
            file->setValue (followKeyboardKey, false);
        else
            file->removeValue (followKeyboardKey);

        // The framework's writer puts the format into a sibling file first. Its success is
        // not taken on trust (it reports one for a file cut short by a full disk or a size
        // limit): the copy replaces the settings only when the framework's reader gets every
        // property back from it, so a write that fails part way leaves the previous settings.
        const auto target = file->getFile();
        const auto staging = target.getSiblingFile (target.getFileName() + ".writing");
        staging.deleteFile();

        auto options = Settings::makeOptions();
        options.doNotSave = false;
        bool written = false;

        {
            juce::PropertiesFile writer (staging, options);
            writer.addAllPropertiesFrom (*file);
            written = writer.save();
        }

        if (written)
        {
            options.doNotSave = true;
            written = juce::PropertiesFile (staging, options).getAllProperties() == file->getAllProperties();
        }

        juce::MemoryBlock bytes;

        if (written && staging.loadFileAsData (bytes))
            orvik::SafeFile::replaceWithData (target, bytes.getData(), bytes.getSize());

        staging.deleteFile();
    }

    void setPID (orvik::PID_S p)
    {
        pid = p;
        modes.setProperty (Tags::pid, (int) p, nullptr);
    }

    juce::Result saveCurrentMapping (const juce::File& file)
    {
        auto xml = currentMap.createXml();

        if (xml == nullptr)
            return juce::Result::fail ("Could not save current mapping to disk");

        juce::XmlElement::TextFormat options;
        options.dtd = {};
        options.customEncoding = "UTF-8";
        options.lineWrapLength = 60;

        juce::MemoryOutputStream text;
        xml->writeTo (text, options);

        if (! orvik::SafeFile::replaceWithData (file, text.getData(), text.getDataSize()))
            return juce::Result::fail ("Failed to write mapping file");

        return juce::Result::ok();
    }

    juce::Result openFile (const juce::File& file)
    {
        juce::String text;
        std::unique_ptr<juce::XmlElement> xml;

        if (orvik::SafeXml::readTextFile (file, text, Zelmo::maxMappingFileBytes))
            xml = orvik::SafeXml::parse (text);

        if (xml == nullptr)
            return juce::Result::fail ("Could not load mapping data");

        auto loaded = juce::ValueTree::fromXml (*xml);
        const CtMap map (loaded);
        const auto m = map.getCtMode();

        // The map is known by the canonical name of the mode it is loaded as, so the
        // workspace keeps exactly one map per mode and always has a current map.
        loaded.setProperty (Tags::mode, m.getSlug(), nullptr);

        // What loads must also come back after a restart: the map as the settings will hold
        // it stays within its share of what a restore reads.
        if (const auto saved = loaded.createXml();
            saved == nullptr || saved->toString().getNumBytesAsUTF8() > (size_t) Zelmo::maxMappingFileBytes)
            return juce::Result::fail ("Could not load mapping data");

        const auto position = modes.indexOf (findMode (m));

        if (position >= 0)
            modes.removeChild (position, nullptr);

        modes.addChild (loaded, position, nullptr);
        // Making it current also brings its keys, pedals and (in User Defined) rows into the
        // live tables.
        setCurrentMode (m);
        setPID ((orvik::PID_S) (int) modes[Tags::pid]);

        return juce::Result::ok();
    }

    juce::Result sendCurrentMapping()
    {
        const auto m = CtMap (currentMap).getCtMode();

        if (deviceName.isEmpty())
            return juce::Result::fail ("No device selected");

        const auto index = orvik::MidiPorts::getOutputNames().indexOf (deviceName, false);

        if (index < 0)
            return juce::Result::fail (deviceName + ": device does not exist");

        auto output = orvik::MidiPorts::service().openOutput (index);

        if (output == nullptr)
            return juce::Result::fail (deviceName + ": could not open device: it is in use by another program or cannot be opened");

        output->sendMessageNow (orvik::startMarker());
        output->sendMessageNow (Messages::makeStart (Zelmo::transferProductNumber (pid), m));
        orvik::pauseFor (2.0);

        orvik::Pacer pacer ([] { orvik::pauseFor (1.0); });

        juce::MidiBuffer buffer;

        for (const auto b : tableBytesToSend())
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

        return juce::Result::ok();
    }

    static void sendMidiBuffer (orvik::MidiOutputPort& out, const juce::MidiBuffer& buffer)
    {
        out.sendBlockOfMessagesNow (buffer);
    }

    /** The 142 bytes of the transfer, in the keyboard's order. */
    static std::vector<juce::uint8> tableBytesToSend()
    {
        std::vector<juce::uint8> bytes (piano, piano + 5);

        for (int r = 0; r < 4; ++r)
            bytes.insert (bytes.end(), suExPiMo + r * rowSize, suExPiMo + r * rowSize + (r < 2 ? 6 : 5));

        for (int r = 0; r <= 22; ++r)
            bytes.insert (bytes.end(), ud + r * rowSize, ud + r * rowSize + 5);

        jassert (bytes.size() == 142);
        return bytes;
    }

    //==============================================================================
    Settings settings;
    juce::String deviceName;
    bool followsKeyboard = true;
    bool neverSave = false;
    orvik::PID_S pid = orvik::PID_TONVELA_3S_HK3;
    juce::ValueTree modes { Tags::modes };
    juce::ValueTree currentMap;
    CtMode mode { CtMode::cubase };

private:
    // Numbers from a file are brought into their field's range, so that a channel can never
    // spill into the message-type nibble and a value never becomes a status byte.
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

    static void applyKeysAndPedals (const CtMap& map)
    {
        const auto keys = map.getControlById (31);
        const auto keysSettings = readRowSettings (keys);

        piano[3] = lowByte (readInt (keys, Tags::cvva, 0, 0, 6));
        piano[0] = lowByte ((piano[0] & 0xF0) | keysSettings.channel);
        piano[1] = lowByte (readInt (keys, Tags::ocva, piano0[1], 4, 16));
        piano[2] = lowByte (readInt (keys, Tags::tranva, piano0[2] - 4, 0, 12) + 4);

        for (int id = 32; id <= 35; ++id)
        {
            const auto node = map.getControlById (id);
            auto* row = suExPiMo + mappCid2Aid (id) * rowSize;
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

    static void applyUserDefinedRows (const CtMap& map)
    {
        for (int id = 1; id <= 23; ++id)
        {
            // 22 shares row 0 with control 1 and has no place on the panel.
            if (id == 22)
                continue;

            const auto node = map.getControlById (id);
            auto* row = ud + mappCid2Aid (id) * rowSize;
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
}

Zelmo::~Zelmo()
{
    if (! pimpl->neverSave)
        pimpl->saveSettings();

    pimpl.reset();
    clearSingletonInstance();
}

void Zelmo::restoreSettings()                               { pimpl->restoreSettings(); }
void Zelmo::neverSaveSettings()                             { pimpl->neverSave = true; }
CtMode Zelmo::getCurrentCtMode() const                      { return getCurrentMap().getCtMode(); }
void Zelmo::setCtMode (CtMode mode)                         { pimpl->setCurrentMode (mode); }
CtMap Zelmo::getCurrentMap() const                          { return CtMap (pimpl->currentMap); }
void Zelmo::setPID (orvik::PID_S pid)                       { pimpl->setPID (pid); }
orvik::PID_S Zelmo::getPID() const                          { return pimpl->pid; }
void Zelmo::setCurrentOutputDevice (const juce::String& n)  { pimpl->deviceName = n; }
juce::String Zelmo::getCurrentOutputDevice() const          { return pimpl->deviceName; }
juce::ValueTree Zelmo::getModes() const                     { return pimpl->modes; }

bool Zelmo::followsKeyboard() const                   { return pimpl->followsKeyboard; }
void Zelmo::setFollowsKeyboard (bool shouldFollow)    { pimpl->followsKeyboard = shouldFollow; }
juce::Result Zelmo::sendCurrentMapping()                   { return pimpl->sendCurrentMapping(); }

int Zelmo::transferProductNumber (int pid) noexcept
{
    return ((pid >= 110 && pid <= 114) || pid == 126) ? 110 : pid;
}

juce::Result Zelmo::openFile (const juce::File& file)       { return pimpl->openFile (file); }
juce::Result Zelmo::saveCurrentMapping (const juce::File& f) { return pimpl->saveCurrentMapping (f); }
