#include "tonsel.h"

namespace
{
    /** The workspace the program edits with: the one made last of those alive. */
    Zelmo*& activeWorkspace()
    {
        static Zelmo* active = nullptr;
        return active;
    }
}

//==============================================================================
JUCE_IMPLEMENT_SINGLETON (Zelmo)

Zelmo::Zelmo()
    : previousActive (activeWorkspace())
{
    // A workspace starts with no connection: the port is chosen again after a restart.
    activeWorkspace() = this;
}

Zelmo::~Zelmo()
{
    if (! store.neverSave)
        store.save();

    if (activeWorkspace() == this)
        activeWorkspace() = previousActive;

    clearSingletonInstance();
}

void Zelmo::restoreSettings()                               { store.restore(); }

bool Zelmo::restoreSettingsFrom (const juce::MemoryBlock& b)
{
    const auto restored = store.restoreFrom (b);
    store.takeSnapshot();
    return restored == SettingsStore::Restored::maps || restored == SettingsStore::Restored::mapsWithSomethingLeftOut;
}

juce::MemoryBlock Zelmo::settingsBytes() const              { return store.bytesToSave(); }
void Zelmo::neverSaveSettings()                             { store.neverSave = true; }
CtMode Zelmo::getCurrentCtMode() const                      { return getCurrentMap().getCtMode(); }
void Zelmo::setCtMode (CtMode mode)                         { maps.setCurrentMode (mode); }
void Zelmo::resetCurrentMap()                               { maps.resetCurrent(); }
juce::Result Zelmo::apply (const ControlEdit& edit)         { return maps.apply (edit); }
CtMap Zelmo::getCurrentMap() const                          { return CtMap (maps.current()); }
void Zelmo::setPID (orvik::PID_S pid)                       { maps.setPid (pid); }
orvik::PID_S Zelmo::getPID() const                          { return maps.pid(); }
juce::ValueTree Zelmo::getModes() const                     { return maps.tree(); }
LiveTables& Zelmo::tables() noexcept                        { return maps.live; }
const LiveTables& Zelmo::tables() const noexcept            { return maps.live; }
bool Zelmo::followsKeyboard() const                         { return store.followsKeyboard; }
void Zelmo::setFollowsKeyboard (bool shouldFollow)          { store.followsKeyboard = shouldFollow; }

void Zelmo::setCurrentOutputDevice (const juce::String& n)  { port = n; }
const juce::String& Zelmo::getCurrentOutputDevice() const   { return port; }

const juce::String& chosenPort()
{
    static const juce::String none;
    const auto* active = activeWorkspace();
    return active != nullptr ? active->getCurrentOutputDevice() : none;
}

const LastSelectedDevice g_lastSelectedDevice {};

juce::Result Zelmo::sendCurrentMapping()
{
    return MappingTransfer::send (port, (int) maps.pid(), getCurrentMap().getCtMode(), maps.live);
}

int Zelmo::getMsVal (int id) const
{
    return Defa::getMsVal (getCurrentMap().getCtMode(), id);
}

juce::Result Zelmo::openFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (const auto read = MappingFiles::readFile (file, bytes); read.failed())
        return MappingFiles::withHeadline (read, "Could not load mapping data");

    return openMapping (bytes, file.getFullPathName().quoted());
}

juce::Result Zelmo::openMapping (const juce::MemoryBlock& bytes, const juce::String& name)
{
    juce::ValueTree loaded;
    juce::Array<int> adjusted;

    if (const auto read = MappingFiles::read (bytes, name, loaded, adjusted); read.failed())
        return MappingFiles::withHeadline (read, "Could not load mapping data");

    maps.replace (loaded);
    maps.setPid (maps.storedPid());
    broughtIntoRange = adjusted;
    return juce::Result::ok();
}

juce::Result Zelmo::saveCurrentMapping (const juce::File& f)          { return MappingFiles::save (maps.current(), f); }
juce::Result Zelmo::currentMappingBytes (juce::MemoryBlock& b) const  { return MappingFiles::bytesOf (maps.current(), b); }
juce::Array<int> Zelmo::controlsBroughtIntoRange() const              { return broughtIntoRange; }
