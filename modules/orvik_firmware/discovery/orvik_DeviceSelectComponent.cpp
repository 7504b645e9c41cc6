/*
 * Fills the chooser's list with display names, preselects a port in the constructor and, in
 * automatic mode, presses OK itself. lastSelectedDevice follows the list's text and is what
 * getSelectedProduct works from, while acceptChoice reads the list directly and turns the display
 * name back into the port name before filtering it.
 */
namespace orvik
{

DeviceSelectComponent::DeviceSelectComponent (int p, juce::String expected)
    : ChooserComponent ("OK"), expectedName (std::move (expected)), pid (p)
{
    setName ("DeviceSelectComponent");

    const auto names = DeviceHelpers::getDeviceNames (true, true, true);

    // Item ids start at 1 because a ComboBox reserves id 0 for no selection.
    for (int i = 0; i < names.size(); ++i)
        list.addItem (names[i], i + 1);

    // An empty list says why it is empty and what to check.
    list.setTextWhenNothingSelected (noDeviceText);
    list.setTextWhenNoChoicesAvailable (noDeviceText);

    int position = expectedName.isEmpty() ? 0 : -1;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (expectedName.isEmpty())
        {
            const auto nums = getNumsOf_Fwug_and_Prod (pid, 16);

            if (nums / 16 == 0 && nums % 16 >= 1)
                position = names.indexOf (firstTargetNameByPid (pid, names));
        }
        else if (numberForDevice (expectedName, true) == 1)
        {
            position = indexForFirstDevice (expectedName, true);
        }

        // Without an expected name position starts at 0, so the search normally ends in its first
        // round; waiting matters mainly for the upgrade-mode port.
        if (position != -1)
            break;

        sleep_ms (150);
    }

    if (position == -1)
    {
        Dialogs::showMessage (Dialogs::Kind::plain, {}, "Warning: Cannot find target unit!");
        warningShown = true;
        position = 0;
    }

    // No notification is sent, so comboBoxChanged does not run for this selection and
    // lastSelectedDevice has to be set by hand below.
    list.setSelectedItemIndex (position, juce::dontSendNotification);
    lastSelectedDevice = list.getText();

    // In automatic mode a device that was found is confirmed as soon as the dialog runs.
    if (! warningShown && ::bAuto)
        confirmButton.triggerClick();
}

Product DeviceSelectComponent::getSelectedProduct() const
{
    return Product::pidFromDeviceName (lastSelectedDevice);
}

void DeviceSelectComponent::comboBoxChanged (juce::ComboBox*)
{
    lastSelectedDevice = list.getText();
}

bool DeviceSelectComponent::acceptChoice()
{
    const auto name = DeviceHelpers::convFwugMan (list.getText());
    return expectedName.isEmpty() ? DeviceHelpers::validDeviceName (name, true, bTest_fwug, blhostQ)
                                  : DeviceHelpers::validDeviceName (name, false, true, blhostQ);
}

} // namespace orvik
