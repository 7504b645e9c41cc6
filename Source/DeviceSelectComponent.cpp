/*
 * Narrows the system's MIDI outputs to the ports the editor can offer, first by name and then,
 * where a model is needed, by product id, and lets the user pick one. The chooser and the rest of
 * the program share the pick through one global string. The dialog starts from that string,
 * refills its list whenever the ports change while keeping the shown name if it can, and writes
 * the string back when the choice is accepted.
 */
#include "DeviceSelectComponent.h"

#include <orvik_firmware/orvik_firmware.h>

juce::String g_lastSelectedDevice;

// Hands out a reference to the shared string, so a later choosePort() changes what the holder
// sees. Copy it to keep the old name.
const juce::String& chosenPort()                { return g_lastSelectedDevice; }
void choosePort (const juce::String& name)      { g_lastSelectedDevice = name; }

// The order must match the product ids: 133 is entry 0, so 135 gives entry 2, the 5S.
const char* const arrSerie[5] = { "Tonvela 3S (Harmek III)", "Tonvela 4S (Harmek III)", "Tonvela 5S (Harmek III)",
                                  "Tonvela 6S (Harmek III)", "Tonvela 8S (Harmek III)" };

bool DeviceSelectHelper::validDeviceName (const juce::String& name)
{
    // A unit in firmware-upgrade mode, the system's pass-through ports and a USB gadget's own
    // port take no mapping, whatever else their names carry.
    for (auto* never : { "Orvik firmware upgrade", "Midi Through", "f_midi" })
        if (name.containsIgnoreCase (never))
            return false;

    // "Tonvela 5S VST" passes here through "S VST". A plain "Tonvela 5S" does not, and falls
    // through to the generic test below, which it fails as well.
    if (name.containsIgnoreCase ("Tonvela") && (name.containsIgnoreCase ("S VST") || name.containsIgnoreCase ("S (HK III)")))
        return true;

    return name.containsIgnoreCase ("orvik") && name.containsIgnoreCase ("midi");
}

juce::StringArray DeviceSelectHelper::getDeviceNames()
{
    juce::StringArray names;

    // Trimming serves only the test for blank names. The name is stored untrimmed, since it is
    // later compared with and handed on as the service's own spelling.
    for (const auto& n : orvik::MidiPorts::getOutputNames())
        if (n.trim().isNotEmpty() && ! names.contains (n) && validDeviceName (n))
            names.add (n);

    return names;
}

juce::StringArray DeviceSelectHelper::getKeyboardNames()
{
    juce::StringArray names;

    // A generic port that passes the name test still drops out here unless its product id is 133
    // to 137.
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

//==============================================================================
DeviceSelectComponent::DeviceSelectComponent()
    : orvik::ChooserComponent ("Connect")
{
    setName ("DeviceSelectComponent");
    // Wide enough for what an empty list says and for the longest port names.
    setSize (440, 200);
    lastSelectedDevice = chosenPort();
    fillList (chosenPort());

    orvik::MidiPorts::addListener (this);
}

DeviceSelectComponent::~DeviceSelectComponent()
{
    // The service was given a plain pointer to this object, so it must be withdrawn before the
    // object goes.
    orvik::MidiPorts::removeListener (this);
}

void DeviceSelectComponent::fillList (const juce::String& toSelect)
{
    // An empty list would leave the user guessing: say what was looked for and what to check,
    // or why nothing can be looked for.
    const auto problem = orvik::MidiPorts::serviceProblem();
    const auto empty = problem ? problem.summary() : juce::String (noKeyboardText);
    list.setTextWhenNothingSelected (empty);
    list.setTextWhenNoChoicesAvailable (empty);
    list.setTooltip (problem.describe ({}));

    list.clear (juce::dontSendNotification);
    const auto names = DeviceSelectHelper::getDeviceNames();

    // Item ids start at 1 because a combo box reserves 0 for "nothing selected".
    for (int i = 0; i < names.size(); ++i)
        list.addItem (names[i], i + 1);

    auto name = toSelect;

    // The guard is needed because the lookup answers 0 for a name it can't find, which is no valid
    // index in an empty list.
    if (list.getNumItems() > 0)
        list.setSelectedItemIndex (getIndexByDeviceName (name), juce::dontSendNotification);
}

void DeviceSelectComponent::midiPortsChanged()
{
    // The shown text is fetched before fillList() clears the list, so the selection survives if
    // its port is still there; otherwise the first port is selected.
    fillList (list.getText());
}

int DeviceSelectComponent::getIndexByDeviceName (juce::String& name)
{
    for (int i = 0; i < list.getNumItems(); ++i)
        if (list.getItemText (i) == name)
            return i;

    return 0;
}

// The name is remembered before it is tested, so the next dialog starts from it even when this
// returns false, as it does for an empty text.
bool DeviceSelectComponent::acceptChoice()
{
    const auto text = list.getText();
    lastSelectedDevice = text;
    choosePort (text);
    return DeviceSelectHelper::validDeviceName (text);
}
