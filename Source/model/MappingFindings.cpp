#include "MappingFindings.h"
#include "Panel.h"
#include "tonsel.h"

namespace
{
    /** name="value", a long value cut to its first 40 characters and its length. */
    juce::String attributeText (const juce::Identifier& name, const juce::var& value)
    {
        const auto text = value.toString();
        const auto shown = text.length() > 40 ? text.substring (0, 40) + "..." : text;
        return name.toString() + "=" + shown.quoted()
               + (text.length() > 40 ? " (" + juce::String (text.length()) + " characters)" : juce::String());
    }

    juce::String controlText (int id)
    {
        return "control " + juce::String (id) + " (" + Panel::controlName (id) + ")";
    }

    /** Whether the load reads the attribute of this control: the type, channel and value of
        every control, and every other attribute its row carries (the keys' curve, octave and
        transposition, the sustain pedal's way, the jog wheel's and control 20's direction). */
    bool isReadFor (const juce::Identifier& name, int id)
    {
        if (name == Tags::id || name == Tags::kind || name == Tags::type || name == Tags::chan || name == Tags::value)
            return true;

        const auto* row = Controls::row (id);
        return row != nullptr && row->carrying (name) != nullptr;
    }

    void checkControl (const juce::ValueTree& asRead, const juce::ValueTree& asLoaded, int id, std::vector<MappingFinding>& found)
    {
        for (int i = 0; i < asRead.getNumProperties(); ++i)
        {
            const auto name = asRead.getPropertyName (i);
            const auto text = asRead[name].toString();
            const auto where = controlText (id) + ": " + attributeText (name, text);

            if (name == Tags::id)
                continue;

            if (! isReadFor (name, id))
            {
                found.push_back ({ id, name.toString(), text, {}, where + " is not read for this control; it is ignored" });
                continue;
            }

            if (name == Tags::kind)
            {
                const auto kind = CtKind::slugForType (Defa::kindForCid (id));

                if (text != kind)
                    found.push_back ({ id, name.toString(), text, kind,
                                       where + " is not read: the control is a " + kind.quoted() + " by its number" });
                continue;
            }

            if (name == Tags::type)
            {
                const auto type = CtType (text).getSlug();

                // An empty type is the factory's own for the controls without a message.
                if (text.isNotEmpty() && text != type)
                    found.push_back ({ id, name.toString(), text, type,
                                       where + " is no message type (note, cc, program or pitch); " + type.quoted() + " is used" });
                continue;
            }

            // Numbers: what the load brought into range is what the loaded map holds.
            const auto used = asLoaded[name].toString();

            if (text != used)
                found.push_back ({ id, name.toString(), text, used, where + " is not a value the keyboard takes; " + used + " is used" });
        }
    }
}

std::vector<MappingFinding> findingsOfLoad (const juce::MemoryBlock& bytes, const CtMap& loaded)
{
    std::vector<MappingFinding> found;
    juce::String text;

    if (! orvik::SafeXml::readText (bytes, text, Zelmo::maxMappingFileBytes))
        return found;

    const auto xml = orvik::SafeXml::parse (text);

    if (xml == nullptr)
        return found;

    // The tree the load made, before it was completed and brought into range.
    const auto asRead = orvik::SafeXml::toTree (*xml);

    if (! asRead.isValid())
        return found;

    const auto mode = CtMap (asRead).getCtMode().getSlug();

    if (! asRead.hasProperty (Tags::mode))
        found.push_back ({ 0, Tags::mode.toString(), {}, mode, "the map names no mode (it has no mode attribute); it is read as " + mode.quoted() });
    else if (const auto given = asRead[Tags::mode].toString(); given.trim() != mode)
        found.push_back ({ 0, Tags::mode.toString(), given, mode, "the map's " + attributeText (Tags::mode, given) + " names no mode; it is read as " + mode.quoted() });

    for (int i = 0; i < asRead.getNumProperties(); ++i)
        if (const auto name = asRead.getPropertyName (i); name != Tags::mode && name != Tags::name)
            found.push_back ({ 0, name.toString(), asRead[name].toString(), {},
                               "the map's " + attributeText (name, asRead[name]) + " is not read; it is ignored" });

    const auto controls = asRead.getChildWithName (Tags::controls);

    for (const auto& child : asRead)
        if (child != controls)
            found.push_back ({ 0, {}, child.getType().toString(), {}, "the element <" + child.getType().toString() + "> in <map> is ignored" });

    for (const auto& control : controls)
    {
        // A control is found by its number as the load finds it: the first element whose id
        // is that number is the control; another of the same number is not read.
        const auto idText = control[Tags::id].toString();
        const auto id = idText.getIntValue();
        const auto isNumber = id >= 1 && id <= numControlIds && control[Tags::id] == juce::var (id);

        if (! isNumber)
            found.push_back ({ 0, Tags::id.toString(), idText, {},
                               control.hasProperty (Tags::id) ? "there is no control " + attributeText (Tags::id, idText) + "; it is ignored"
                                                              : "a <" + control.getType().toString() + "> without an id is ignored" });
        else if (controls.getChildWithProperty (Tags::id, id) != control)
            found.push_back ({ id, Tags::id.toString(), idText, {},
                               controlText (id) + " is given more than once; the first is used, this one is ignored" });
        else
            checkControl (control, loaded.getControlById (id), id, found);
    }

    return found;
}
