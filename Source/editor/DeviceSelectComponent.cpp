#include "DeviceSelectComponent.h"

#include <orvik_ui/orvik_ui.h>

//==============================================================================
DeviceSelectComponent::DeviceSelectComponent (Zelmo& w)
    : orvik::ChooserComponent ("Connect"), workspace (w)
{
    setName ("DeviceSelectComponent");
    setPrompt ("The keyboard that Send Data sends to:");
    // Wide enough for what an empty list says and for the longest port names.
    setSize (440, 200);
    fillList (workspace.getCurrentOutputDevice());

    orvik::MidiPorts::addListener (this);
}

DeviceSelectComponent::~DeviceSelectComponent()
{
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

    for (int i = 0; i < names.size(); ++i)
        list.addItem (names[i], i + 1);

    auto name = toSelect;

    if (list.getNumItems() > 0)
        list.setSelectedItemIndex (getIndexByDeviceName (name), juce::dontSendNotification);
}

void DeviceSelectComponent::midiPortsChanged()
{
    fillList (list.getText());
}

int DeviceSelectComponent::getIndexByDeviceName (juce::String& name)
{
    for (int i = 0; i < list.getNumItems(); ++i)
        if (list.getItemText (i) == name)
            return i;

    return 0;
}

bool DeviceSelectComponent::acceptChoice()
{
    // What Connect was pressed on is the connection, even nothing on an empty list; the dialog
    // ends only for a port the editor offers.
    const auto text = list.getText();
    workspace.setCurrentOutputDevice (text);
    return DeviceSelectHelper::validDeviceName (text);
}
