/*
 * Lists a private copy of the catalogue in its own order, so the selected index is also the
 * position of the catalogue entry for both getters.
 */
namespace orvik
{

FirmwareSelectComponent::FirmwareSelectComponent (const juce::ValueTree& source, int preselectIndex)
    : ChooserComponent ("OK"), catalogue (source.createCopy())
{
    for (int i = 0; i < catalogue.getNumChildren(); ++i)
    {
        const auto entry = catalogue.getChild (i);
        list.addItem (entry["name"].toString() + " V" + entry["version"].toString(), i + 1);
    }

    list.setSelectedItemIndex (preselectIndex, juce::sendNotificationAsync);

    // Automatic mode confirms the preselected version unless manual selection was requested.
    if (::bAuto && ! ::g_manualSelectQ)
        confirmButton.triggerClick();
}

juce::URL FirmwareSelectComponent::getDownloadUrl() const
{
    return firmwareDownloadUrl (catalogue, list.getSelectedItemIndex());
}

juce::ValueTree FirmwareSelectComponent::getSelectedEntry() const
{
    const auto index = list.getSelectedItemIndex();
    // With no selection the index is -1, which yields an invalid tree.
    return juce::isPositiveAndBelow (index, catalogue.getNumChildren()) ? catalogue.getChild (index) : juce::ValueTree();
}

} // namespace orvik
