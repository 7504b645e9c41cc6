/*
 * Carries out the workspace's actions on its maps and hands settings, mapping files and the
 * transfer to the pieces that do them. A change meant to be undoable first begins a step in the
 * history, then passes that history's undo manager to the map call, so the order of the two
 * matters. Each step stores a mode, which undo and redo make current again. Beside the history, a
 * text copy of each mode's map is kept in sentMaps, renewed by a restore or a successful send;
 * comparing the current map with it tells whether there is something unsent.
 */
#include "tonsel.h"

namespace
{
    /** A tree as one line of XML: how two states of a map are compared. */
    juce::String textOf (const juce::ValueTree& tree)
    {
        const auto xml = tree.createXml();
        // An invalid tree gives no XML and so reads as empty text.
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
    }

    /** A control's setting as its box shows it ("5", "2) CC"), or its number where the box shows none. */
    juce::String settingText (const Attribute& attribute, int id, int mode, const juce::ValueTree& control, const LiveTables& live)
    {
        juce::StringArray items;
        juce::Array<int> values;
        const AttributeContext context { id, mode, control, live };
        attribute.offer (context, items, values);
        const auto item = attribute.selectedItem (context);
        // The selected item may lie outside the offered list; the number stored in the control
        // then stands in for the text.
        return juce::isPositiveAndBelow (item, items.size()) ? items[item] : juce::String (attribute.read (control));
    }
}

//==============================================================================
Zelmo::Zelmo (ProgramContext& c)
    : context (c),
      pimpl (std::make_unique<Impl> (c.tables))
{
    // A workspace starts with no connection: the port is chosen again after a restart.
    context.workspaces.push_back (this);
    // The maps a new workspace starts with count as sent, so it reports nothing unsent until one
    // of them changes.
    rememberMapsAsSent();
}

Zelmo::~Zelmo()
{
    if (! pimpl->store.neverSave)
        pimpl->store.save();

    auto& made = context.workspaces;
    // Removes this workspace wherever it stands in the list, so workspaces may go in any order and
    // the last one left stays the one in use.
    made.erase (std::remove (made.begin(), made.end(), this), made.end());
}

Zelmo* Zelmo::getInstance() noexcept
{
    // Whether a context exists is asked first, so that current() is not called without one.
    return ProgramContext::exists() ? ProgramContext::current().workspace() : nullptr;
}

void Zelmo::restoreSettings()
{
    // Maps read from the settings have no past here, and are what the keyboard was last given
    // as far as this program knows.
    pimpl->store.restore();
    pimpl->steps.clear();
    rememberMapsAsSent();
}

bool Zelmo::restoreSettingsFrom (const juce::MemoryBlock& b)
{
    const auto restored = pimpl->store.restoreFrom (b);
    pimpl->store.takeSnapshot();
    // Runs whatever the restore answered: even bytes that held no maps end the history and make
    // the present maps count as sent.
    pimpl->steps.clear();
    rememberMapsAsSent();
    return restored == SettingsStore::Restored::maps || restored == SettingsStore::Restored::mapsWithSomethingLeftOut;
}

juce::MemoryBlock Zelmo::settingsBytes() const              { return pimpl->store.bytesToSave(); }
void Zelmo::neverSaveSettings()                             { pimpl->store.neverSave = true; }
CtMode Zelmo::getCurrentCtMode() const                      { return getCurrentMap().getCtMode(); }
void Zelmo::setCtMode (CtMode mode)                         { pimpl->maps.setCurrentMode (mode); }
void Zelmo::beginStep (const juce::String& undone, const juce::String& redone, int control)
{
    // The current mode goes into the step so that undo and redo can return to it; a control of 0
    // means the step belongs to no particular control.
    pimpl->steps.begin ({ undone, redone, (int) pimpl->maps.currentMode(), control });
}

void Zelmo::resetCurrentMap()
{
    const auto name = pimpl->maps.currentMode().getName();
    beginStep ("the reset of " + name, "the reset of " + name);
    pimpl->maps.resetCurrent (pimpl->steps.manager());
}

juce::Result Zelmo::apply (const ControlEdit& edit)
{
    const auto* row = Controls::row (edit.id);
    const auto* slot = row != nullptr ? row->carrying (edit.attribute) : nullptr;
    const auto control = getCurrentMap().getControlById (edit.id);

    // With an unknown control, an attribute it does not carry or a control absent from the map,
    // there is no setting to describe. Maps gives the answer, and no step is begun.
    if (slot == nullptr || ! control.isValid())
        return pimpl->maps.apply (edit);

    const auto mode = (int) pimpl->maps.currentMode();
    // Has to be read before the edit, since the same node is changed in place and the old setting
    // is gone afterwards.
    const auto before = settingText (*slot->attribute, edit.id, mode, control, pimpl->maps.live);
    const auto words = row->userName() + ", " + slot->attribute->caption + " ";

    // The words are known once the edit is made.
    beginStep ({}, {}, edit.id);
    const auto result = pimpl->maps.apply (edit, pimpl->steps.manager());
    const auto after = settingText (*slot->attribute, edit.id, mode, control, pimpl->maps.live);
    // The undo words run from new to old and the redo words from old to new: a setting changed
    // from 5 to 7 reads "7 → 5" for undo and "5 → 7" for redo.
    pimpl->steps.nameLast (words + after + juce::String::fromUTF8 (" \u2192 ") + before, words + before + juce::String::fromUTF8 (" \u2192 ") + after);
    return result;
}

juce::Result Zelmo::applyAll (const std::vector<ControlEdit>& edits, const juce::String& words)
{
    beginStep (words, words, edits.empty() ? 0 : edits.front().id);
    juce::StringArray refused;

    // A refusal does not end the loop, and its message is collected. A failed result can therefore
    // mean that some edits were made, so callers must not take it as "nothing changed".
    for (const auto& edit : edits)
        if (const auto done = pimpl->maps.apply (edit, pimpl->steps.manager()); done.failed())
            refused.add (done.getErrorMessage());

    return refused.isEmpty() ? juce::Result::ok() : juce::Result::fail (refused.joinIntoString ("; "));
}

void Zelmo::resetControls (const juce::Array<int>& ids)
{
    juce::StringArray names;

    // An identifier without a row is still named, by its number: 99 would read "Control 99".
    for (const auto id : ids)
        names.add (Controls::row (id) != nullptr ? Controls::row (id)->userName() : "Control " + juce::String (id));

    const auto words = "the factory settings of " + names.joinIntoString (", ");
    beginStep (words, words, ids.isEmpty() ? 0 : ids.getFirst());

    for (const auto id : ids)
        pimpl->maps.resetControl (id, pimpl->steps.manager());
}

juce::Result Zelmo::copyMapFrom (CtMode source)
{
    const auto from = pimpl->maps.findMode (source);
    const auto mode = (int) pimpl->maps.currentMode();

    // Copying a mode onto itself is refused like a missing map, before any step is begun.
    if (! from.isValid() || source == pimpl->maps.currentMode())
        return juce::Result::fail ("There is no other map of " + source.getName() + " to copy");

    // Every setting the current mode lets be changed, as its boxes would take it.
    std::vector<ControlEdit> edits;

    for (const auto& control : from.getChildWithName (Tags::controls))
        if (const auto* row = Controls::row ((int) control[Tags::id]))
            for (const auto& slot : row->boxes)
                if (slot.carried && Controls::editableIn (slot, mode))
                    edits.push_back ({ row->id, slot.attribute->property, slot.attribute->read (control) });

    // The edits are gathered before any is applied, so a copy with nothing to change leaves no
    // step behind.
    if (edits.empty())
        return juce::Result::fail (pimpl->maps.currentMode().getName() + " fixes every setting " + source.getName() + " has");

    return applyAll (edits, "the copy of " + source.getName() + " into " + pimpl->maps.currentMode().getName());
}

void Zelmo::takeMap (const juce::ValueTree& map, const juce::String& words)
{
    const CtMap taken (map);
    // Stores the mode of the map being taken, not the one current now. If a Cubase map is taken
    // while User Defined is current, undo brings back the former Cubase map and shows Cubase.
    pimpl->steps.begin ({ words, words, (int) taken.getCtMode(), 0 });
    pimpl->maps.replace (map, pimpl->steps.manager());
    pimpl->maps.setPid (pimpl->maps.storedPid());
}

void Zelmo::takeMaps (const std::vector<juce::ValueTree>& all, orvik::PID_S pid, const juce::String& words)
{
    pimpl->steps.begin ({ words, words, (int) pimpl->maps.currentMode(), 0 });
    // Replacing a map makes its mode current, which takeMap relies on. Here the loop would end on
    // the last map's mode, so the mode in use is noted first and put back afterwards.
    const auto current = pimpl->maps.currentMode();

    for (const auto& map : all)
        pimpl->maps.replace (map, pimpl->steps.manager());

    pimpl->maps.setCurrentMode (current);
    pimpl->maps.setPid (pid);
}

std::optional<History::Step> Zelmo::undo()
{
    auto step = pimpl->steps.undo();

    // The switch follows the change to the trees, so the mode shown and the live tables take up
    // the map as it now stands. With nothing to undo, the mode is left alone.
    if (step.has_value())
        pimpl->maps.setCurrentMode (CtMode (step->mode));

    return step;
}

std::optional<History::Step> Zelmo::redo()
{
    auto step = pimpl->steps.redo();

    // As in undo: the mode is switched only once the change has been made again.
    if (step.has_value())
        pimpl->maps.setCurrentMode (CtMode (step->mode));

    return step;
}

juce::Array<int> Zelmo::controlsChangedFromFactory() const
{
    juce::Array<int> changed;
    const CtMap factory (Maps::factoryMapFor (pimpl->maps.currentMode()));

    // Only settings the control carries are compared, by the value the attribute reads; other
    // differences between the two trees do not count.
    for (const auto& control : pimpl->maps.current().getChildWithName (Tags::controls))
        if (const auto* row = Controls::row ((int) control[Tags::id]))
            for (const auto& slot : row->boxes)
                if (slot.carried && slot.attribute->read (control) != slot.attribute->read (factory.getControlById (row->id)))
                {
                    changed.addIfNotAlreadyThere (row->id);
                    // One differing setting is enough, so the control's remaining settings are
                    // skipped.
                    break;
                }

    return changed;
}

void Zelmo::rememberMapsAsSent()
{
    // Emptied first, so that a mode whose map is no longer in the tree keeps no old entry.
    pimpl->sentMaps.clear();

    for (const auto& map : pimpl->maps.tree())
        pimpl->sentMaps[map[Tags::mode].toString()] = textOf (map);
}

bool Zelmo::currentMapUnsent() const
{
    const auto sent = pimpl->sentMaps.find (pimpl->maps.current()[Tags::mode].toString());
    // A mode without an entry counts as unsent. The comparison is of content, not of edits made: a
    // value taken from 5 to 7 and back to 5 gives the same text, and the map counts as sent again.
    return sent == pimpl->sentMaps.end() || sent->second != textOf (pimpl->maps.current());
}

CtMap Zelmo::getCurrentMap() const                          { return CtMap (pimpl->maps.current()); }
void Zelmo::setPID (orvik::PID_S pid)                       { pimpl->maps.setPid (pid); }
orvik::PID_S Zelmo::getPID() const                          { return pimpl->maps.pid(); }
juce::ValueTree Zelmo::getModes() const                     { return pimpl->maps.tree(); }
LiveTables& Zelmo::tables() noexcept                        { return pimpl->maps.live; }
const LiveTables& Zelmo::tables() const noexcept            { return pimpl->maps.live; }
bool Zelmo::followsKeyboard() const                         { return pimpl->store.followsKeyboard; }
void Zelmo::setFollowsKeyboard (bool shouldFollow)          { pimpl->store.followsKeyboard = shouldFollow; }
int Zelmo::windowSize() const                               { return pimpl->store.windowSize; }

void Zelmo::setWindowSize (int percent)
{
    if (percent == 0 || SettingsStore::isWindowSize (percent))
        pimpl->store.windowSize = percent;
}

void Zelmo::setCurrentOutputDevice (const juce::String& n)  { pimpl->port = n; }
const juce::String& Zelmo::getCurrentOutputDevice() const   { return pimpl->port; }

const juce::String& chosenPort()
{
    // Gives callers a reference that outlives the call when there is no workspace. Otherwise the
    // reference is to the workspace's own string, so it must not be held longer than that
    // workspace lives.
    static const juce::String none;
    const auto* active = Zelmo::getInstance();
    return active != nullptr ? active->getCurrentOutputDevice() : none;
}

// Holds no text itself: each read asks chosenPort(), so it follows a change of port or of
// workspace.
const LastSelectedDevice g_lastSelectedDevice {};

juce::Result Zelmo::sendCurrentMapping()
{
    // What goes out is the live tables, not the map's tree, so the two must agree by the time this
    // is called.
    const auto sent = MappingTransfer::send (pimpl->port, (int) pimpl->maps.pid(), getCurrentMap().getCtMode(), pimpl->maps.live);

    // Only a successful transfer renews the copy, and only for the current mode. After a failure
    // the map keeps the sent state it had.
    if (sent.wasOk())
        pimpl->sentMaps[pimpl->maps.current()[Tags::mode].toString()] = textOf (pimpl->maps.current());

    return sent;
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

    // Returned as it is, because openMapping puts the headline on its own failures; adding it here
    // would say it twice.
    return openMapping (bytes, file.getFullPathName().quoted());
}

juce::Result Zelmo::openMapping (const juce::MemoryBlock& bytes, const juce::String& name)
{
    juce::ValueTree loaded;
    juce::Array<int> adjusted;

    // Reads into local variables, so a failure leaves the maps, the history and the list of
    // adjusted controls from the last successful load as they were.
    if (const auto read = MappingFiles::read (bytes, name, loaded, adjusted); read.failed())
        return MappingFiles::withHeadline (read, "Could not load mapping data");

    takeMap (loaded, "the load of " + name);
    pimpl->broughtIntoRange = adjusted;
    return juce::Result::ok();
}

juce::Result Zelmo::saveCurrentMapping (const juce::File& f)          { return MappingFiles::save (pimpl->maps.current(), f); }
juce::Result Zelmo::currentMappingBytes (juce::MemoryBlock& b) const  { return MappingFiles::bytesOf (pimpl->maps.current(), b); }
juce::Array<int> Zelmo::controlsBroughtIntoRange() const              { return pimpl->broughtIntoRange; }
