#include "Maps.h"

Maps::Maps (LiveTables& tables) : live (tables)
{
    // A new workspace starts from the factory tables, as building the factory maps of the
    // MCP modes leaves them.
    live.writeFactory();

    for (int i = 0; i < CtMode::count(); ++i)
        modes.appendChild (factoryMapFor (CtMode (i)), nullptr);

    setCurrentMode (CtMode (CtMode::cubase));
}

juce::ValueTree Maps::factoryMapFor (CtMode m)
{
    // The factory maps are built once per process, from the factory tables; every workspace
    // gets copies of its own.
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

void Maps::completeFromFactory (juce::ValueTree map)
{
    CtMap (map).completeFrom (CtMap (factoryMapFor (CtMap (map).getCtMode())));
}

juce::ValueTree Maps::findMode (CtMode m) const
{
    return modes.getChildWithProperty (Tags::mode, m.getSlug());
}

void Maps::setCurrentMode (CtMode m)
{
    mode = m;
    currentMap = findMode (m);
    modes.setProperty (Tags::current, m.getSlug(), nullptr);
    bringTablesIntoStep();
}

void Maps::bringTablesIntoStep()
{
    // The keys, pedals and wheels from the current map, the User Defined rows from the User
    // Defined map (whichever map is current).
    if (currentMap.isValid())
        for (const auto& control : currentMap.getChildWithName (Tags::controls))
            if (const auto* row = Controls::row ((int) control[Tags::id]); row != nullptr && row->bytes != ControlBytes::modeRow)
                Controls::encodeControl (live, mode, control);

    const CtMode userDefined (CtMode::userDefined);

    if (const auto map = findMode (userDefined); map.isValid())
        for (const auto& control : map.getChildWithName (Tags::controls))
            if (const auto* row = Controls::row ((int) control[Tags::id]); row != nullptr && row->bytes == ControlBytes::modeRow)
                Controls::encodeControl (live, userDefined, control);
}

void Maps::resetCurrent (juce::UndoManager* undoManager)
{
    const auto m = CtMap (currentMap).getCtMode();
    const CtMap factory (factoryMapFor (m));
    CtMap current (currentMap);

    // The factory tables for an MCP mode's own rows, as a factory map of it is built with.
    if (m.isMack())
        live.writeFactory();

    current.completeFrom (factory, undoManager);

    // Every property a control has that the factory map does not give it (the keys' curve,
    // octave and transposition, a pedal's setting) goes; the controls stay the same nodes.
    for (int id = 1; id <= numControlIds; ++id)
        if (auto control = current.getControlById (id); control.isValid())
            control.copyPropertiesFrom (factory.getControlById (id), undoManager);

    setCurrentMode (m);
}

void Maps::resetControl (int id, juce::UndoManager* undoManager)
{
    const CtMap factory (factoryMapFor (mode));
    auto control = CtMap (currentMap).getControlById (id);

    if (! control.isValid() || ! factory.getControlById (id).isValid())
        return;

    control.copyPropertiesFrom (factory.getControlById (id), undoManager);

    // Its bytes from its factory node: for a control whose bytes this map writes, as the
    // factory map of its mode has them.
    if (const auto* row = Controls::row (id); row != nullptr && row->bytes != ControlBytes::none)
        Controls::encodeControl (live, mode, control);
}

juce::Result Maps::apply (const ControlEdit& edit, juce::UndoManager* undoManager)
{
    const auto* row = Controls::row (edit.id);
    auto control = CtMap (currentMap).getControlById (edit.id);
    const auto name = row != nullptr ? row->userName() : "Control " + juce::String (edit.id);

    if (! control.isValid())
        return juce::Result::fail (name + ": the current map has no such control");

    if (const auto allowed = Controls::check (edit); allowed.failed())
        return juce::Result::fail (name + ": " + allowed.getErrorMessage());

    const auto& attribute = *row->carrying (edit.attribute)->attribute;
    control.setProperty (attribute.property, attribute.stored (edit.value), undoManager);

    if (auto* bytes = row->bytesIn (live, mode))
        attribute.encode (bytes, edit.value);

    return juce::Result::ok();
}

void Maps::replace (juce::ValueTree map, juce::UndoManager* undoManager)
{
    const auto m = CtMap (map).getCtMode();
    const auto position = modes.indexOf (findMode (m));

    if (position >= 0)
        modes.removeChild (position, undoManager);

    modes.addChild (map, position, undoManager);

    // Making it current also brings its keys, pedals and (in User Defined) rows into the live tables.
    setCurrentMode (m);
}

void Maps::replaceAll (juce::ValueTree restored)
{
    modes = restored;
    setCurrentMode (CtMode (modes[Tags::current].toString()));
}

void Maps::setPid (orvik::PID_S p)
{
    product = p;
    modes.setProperty (Tags::pid, (int) p, nullptr);
}

orvik::PID_S Maps::storedPid() const
{
    // The keyboard models, and the S models before them whose maps the editor still reads.
    const auto stored = (int) modes[Tags::pid];

    if (orvik::KeyboardModels::withPid (stored) != nullptr || orvik::EarlierKeyboardModels::contains (stored))
        return (orvik::PID_S) stored;

    return (orvik::PID_S) 0;
}

namespace
{
    /** The number a text begins with, or the end of the range nearest to it when it has more
        digits than an int holds (a long run of 9s is the highest, not an overflowed number). */
    int nearestInRange (const juce::String& text, int low, int high)
    {
        const auto negative = text.startsWithChar ('-');
        const auto digits = text.substring (negative ? 1 : 0).initialSectionContainingOnly ("0123456789").trimCharactersAtStart ("0");

        if (digits.length() > 9)
            return negative ? low : high;

        return juce::jlimit (low, high, text.getIntValue());
    }
}

// Numbers from a file are brought into their field's range, so that a channel can never
// spill into the message-type nibble and a value never becomes a status byte.
juce::Array<int> Maps::bringIntoRange (juce::ValueTree map)
{
    const auto attributes = Controls::attributes();
    juce::Array<int> changed;

    for (auto controls : map)
        for (auto control : controls)
            for (const auto* a : attributes)
            {
                if (! a->isNumber() || ! control.hasProperty (a->property))
                    continue;

                const auto text = control[a->property].toString().trim();
                const auto number = nearestInRange (text, a->low, a->high);

                if (text != juce::String (number))
                {
                    control.setProperty (a->property, number, nullptr);
                    changed.addIfNotAlreadyThere ((int) control[Tags::id]);
                }
            }

    return changed;
}
