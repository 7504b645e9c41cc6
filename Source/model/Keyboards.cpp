/*
 * Narrows the MIDI output names to the ports the editor offers, and turns port and model names
 * into product numbers. Each narrower lookup starts from getDeviceNames(), so a port refused by
 * validDeviceName() is not found by product either.
 */
#include "Keyboards.h"

bool DeviceSelectHelper::validDeviceName (const juce::String& name)
{
    // A unit in firmware-upgrade mode, the system's pass-through ports and a USB gadget's own
    // port take no mapping, whatever else their names carry.
    for (auto* never : { "Orvik firmware upgrade", "Midi Through", "f_midi" })
        if (name.containsIgnoreCase (never))
            return false;

    if (name.containsIgnoreCase ("Tonvela") && (name.containsIgnoreCase ("S VST") || name.containsIgnoreCase ("S (HK III)")))
        return true;

    // Both words are needed, in either order and any case: "ORVIK USB MIDI" passes, "Orvik Audio"
    // does not.
    return name.containsIgnoreCase ("orvik") && name.containsIgnoreCase ("midi");
}

juce::StringArray DeviceSelectHelper::getDeviceNames()
{
    juce::StringArray names;

    // Blank names are dropped and repeats kept once. The repeat test minds letter case, so names
    // differing in case both stay.
    for (const auto& n : orvik::MidiPorts::getOutputNames())
        if (n.trim().isNotEmpty() && ! names.contains (n) && validDeviceName (n))
            names.add (n);

    return names;
}

juce::StringArray DeviceSelectHelper::getKeyboardNames()
{
    juce::StringArray names;

    for (const auto& n : getDeviceNames())
        if (IsPidInRange() ((int) orvik::Product::pidFromDeviceName (n)))
            names.add (n);

    return names;
}

juce::String GetFirstDevnamByPidRange::operator() (const IsPidInRange& test) const
{
    for (const auto& n : DeviceSelectHelper::getDeviceNames())
        if (test ((int) orvik::Product::pidFromDeviceName (n)))
            return n;

    return {};
}

int pidOfModel (const juce::String& model)
{
    const auto* found = orvik::KeyboardModels::named (model);
    return found != nullptr ? found->pid : 0;
}
