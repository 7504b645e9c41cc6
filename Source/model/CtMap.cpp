/*
 * Builds and reads the value tree that holds one mode's mapping. A new map is made in two passes:
 * addMissingProperties lays out numbered blank controls, then setDefaultValues reads the mode back
 * from the tree and fills in its factory values. completeFrom instead fills the gaps of a map that
 * came from elsewhere and leaves what it says alone. Lookups return handles to the live nodes, so
 * writing to one changes the map.
 */
#include "CtMap.h"

int ControlSorter::compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
{
    // The sign gives the order, as JUCE's sort expects: 3 against 7 gives -4, so 3 comes first.
    return (int) a[Tags::id] - (int) b[Tags::id];
}

//==============================================================================
CtMap::CtMap()
    : tree (Tags::map)
{
    addMissingProperties();
    setDefaultValues();
}

CtMap::CtMap (CtMode mode)
    : tree (Tags::map)
{
    addMissingProperties();
    // Set between the two passes: the skeleton has just written Cubase's mode, and
    // setDefaultValues picks its values by the mode it finds in the tree.
    tree.setProperty (Tags::mode, mode.getSlug(), nullptr);
    tree.setProperty (Tags::name, mode.getName(), nullptr);
    setDefaultValues();
}

CtMap::CtMap (const juce::ValueTree& t)
    : tree (t)
{
}

void CtMap::addMissingProperties()
{
    tree.setProperty (Tags::mode, CtMode::slugForType (CtMode::cubase), nullptr);
    tree.setProperty (Tags::name, CtMode::nameForType (CtMode::cubase), nullptr);

    auto controls = tree.getOrCreateChildWithName (Tags::controls, nullptr);
    // Whatever controls the tree held are dropped, so the loop starts from an empty list and no
    // identifier appears twice.
    controls.removeAllChildren (nullptr);

    for (int id = 1; id <= numControlIds; ++id)
    {
        juce::ValueTree control (Tags::control);
        control.setProperty (Tags::id, id, nullptr);
        control.setProperty (Tags::kind, CtKind::slugForType (Defa::kindForCid (id)), nullptr);
        // The type, channel and value are placeholders that setDefaultValues overwrites.
        control.setProperty (Tags::type, "note", nullptr);
        control.setProperty (Tags::chan, 1, nullptr);
        control.setProperty (Tags::value, 0, nullptr);
        controls.appendChild (control, nullptr);
    }
}

void CtMap::setDefaultValues()
{
    const auto m = getCtMode();

    if (m.isMack())
        writeFactoryTables();

    for (int i = 0; i < getNumControls(); ++i)
    {
        auto control = getControl (i);

        // The loop runs to the fixed number of controls, and a tree with fewer nodes gives an
        // invalid one past its end.
        if (! control.isValid())
            continue;

        // A node without an identifier is taken by its place: the one at index 4 is treated as
        // control 5.
        const auto id = control.hasProperty (Tags::id) ? (int) control[Tags::id] : i + 1;

        control.setProperty (Tags::type, Defa::getMstyStr (Defa::getMsgType (m, id)), nullptr);
        control.setProperty (Tags::chan, Defa::getChan (m, id), nullptr);
        control.setProperty (Tags::value, Defa::factoryValue (m, id), nullptr);

        // At most one of the two extra properties is written, depending on what the control's row
        // carries; a control without a row gets neither.
        if (const auto* row = Controls::row (id); row != nullptr && row->carrying (Tags::susva) != nullptr)
            control.setProperty (Tags::susva, Defa::getSusValue (m, id), nullptr);
        else if (row != nullptr && row->carrying (Tags::cwva) != nullptr)
            control.setProperty (Tags::cwva, Defa::getCwValue (m, id), nullptr);
    }
}

void CtMap::completeFrom (const CtMap& factory, juce::UndoManager* undoManager)
{
    // Tests presence, not content: a property that is there but empty or out of range stays. The
    // handle passed as to shares its node with the map, so the writes reach the tree.
    auto copyMissingProperties = [undoManager] (const juce::ValueTree& from, juce::ValueTree& to)
    {
        for (int i = 0; i < from.getNumProperties(); ++i)
            if (const auto name = from.getPropertyName (i); ! to.hasProperty (name))
                to.setProperty (name, from[name], undoManager);
    };

    copyMissingProperties (factory.tree, tree);
    auto controls = tree.getOrCreateChildWithName (Tags::controls, undoManager);

    for (const auto& factoryControl : factory.tree.getChildWithName (Tags::controls))
    {
        const auto id = (int) factoryControl[Tags::id];
        auto control = controls.getChildWithProperty (Tags::id, id);

        if (control.isValid())
        {
            copyMissingProperties (factoryControl, control);
            continue;
        }

        // In its place among the others, so that the controls stay in the order of their ids.
        int position = 0;

        // With 1, 2 and 5 present, 3 stops at position 2, before the 5. This counts on the
        // controls already being in ascending order.
        while (position < controls.getNumChildren() && (int) controls.getChild (position)[Tags::id] < id)
            ++position;

        // A copy, because a node can have only one parent and the factory map must keep its own.
        controls.addChild (factoryControl.createCopy(), position, undoManager);
    }
}

CtMode CtMap::getCtMode() const
{
    return CtMode (tree[Tags::mode].toString());
}

juce::ValueTree CtMap::getControl (int index) const
{
    return tree.getChildWithName (Tags::controls).getChild (index);
}

juce::ValueTree CtMap::getControlById (int id) const
{
    return tree.getChildWithName (Tags::controls).getChildWithProperty (Tags::id, id);
}

void CtMap::getControls (juce::Array<juce::ValueTree>& buttons,
                         juce::Array<juce::ValueTree>& pedalsAndWheels,
                         juce::Array<juce::ValueTree>& jogWheels,
                         juce::Array<juce::ValueTree>& faders,
                         juce::Array<juce::ValueTree>& pianos) const
{
    for (const auto& control : tree.getChildWithName (Tags::controls))
    {
        switch ((int) CtKind (control[Tags::kind].toString()))
        {
            case CtKind::piano:          pianos.add (control); break;
            case CtKind::pedalAndWheel:  pedalsAndWheels.add (control); break;
            case CtKind::jogWheel:       jogWheels.add (control); break;
            case CtKind::fader:          faders.add (control); break;
            // A kind that matches none of the above is listed with the buttons, so no control is
            // left out.
            default:                     buttons.add (control); break;
        }
    }

    // Whole arrays are sorted, including nodes the caller had in them before the call.
    ControlSorter sorter;
    buttons.sort (sorter);
    pedalsAndWheels.sort (sorter);
    jogWheels.sort (sorter);
    faders.sort (sorter);
    pianos.sort (sorter);
}
