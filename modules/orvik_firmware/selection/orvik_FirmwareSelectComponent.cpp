namespace orvik
{

FirmwareSelectComponent::FirmwareSelectComponent (const juce::ValueTree& source, int preselectIndex)
    : catalogue (source.createCopy())
{
    addAndMakeVisible (list);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);

    for (int i = 0; i < catalogue.getNumChildren(); ++i)
    {
        const auto entry = catalogue.getChild (i);
        list.addItem (entry["name"].toString() + " V" + entry["version"].toString(), i + 1);
    }

    list.setSelectedItemIndex (preselectIndex, juce::sendNotificationAsync);
    cancelButton.addListener (this);
    okButton.addListener (this);
    list.addListener (this);
    setSize (300, 200);

    if (::bAuto && ! ::g_manualSelectQ)
        okButton.triggerClick();
}

juce::URL FirmwareSelectComponent::getDownloadUrl() const
{
    return firmwareDownloadUrl (catalogue, list.getSelectedItemIndex());
}

void FirmwareSelectComponent::resized()
{
    layOutChooser (getLocalBounds(), list, cancelButton, okButton);
}

void FirmwareSelectComponent::buttonClicked (juce::Button* button)
{
    auto* dialog = findParentComponentOfClass<juce::DialogWindow>();

    if (dialog == nullptr)
        return;

    if (button == &cancelButton)
        dialog->closeButtonPressed();
    else if (button == &okButton)
        dialog->exitModalState (1);
}

} // namespace orvik
