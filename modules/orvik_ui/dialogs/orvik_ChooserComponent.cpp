/*
 * Offers a list of entries in a dialog and ends that dialog with 1 once the chosen entry is
 * accepted. The confirming button, Return on the list and confirmEntry() all lead to confirm(),
 * which asks acceptChoice() first; ListChooserComponent answers that from its ListChoice. The list
 * is filled in the order of the choice's entries, so the selected index also addresses the choice,
 * and the device and firmware choosers derive their results from it.
 */
namespace orvik
{

ChooserComponent::ChooserComponent (const juce::String& confirmText)
    : confirmButton (confirmText)
{
    addChildComponent (prompt);
    prompt.setJustificationType (juce::Justification::bottomLeft);
    addAndMakeVisible (list);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (confirmButton);
    cancelButton.addListener (this);
    confirmButton.addListener (this);
    list.addListener (this);
    list.addKeyListener (this);
    setSize (300, 200);
}

bool ChooserComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // On the list, Return confirms as in any dialog (the confirming button, when it may be
    // pressed) and Space opens the list; arrows change the entry as they do in any box.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::returnKey)
    {
        if (confirmButton.isEnabled())
            confirmButton.triggerClick();

        // The key is taken even when the button is disabled; otherwise it would go on to the combo
        // box, which opens its popup on Return.
        return true;
    }

    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        list.showPopup();
        return true;
    }

    return false;
}

void ChooserComponent::resized()
{
    auto area = getLocalBounds();
    list.setBounds (8, area.getHeight() / 2 - 24, area.getWidth() - 16, 24);
    // At the initial height of 200 the list starts at y 76 and the prompt spans 30 to 72, leaving
    // 4 between them.
    prompt.setBounds (list.getX(), list.getY() - 46, list.getWidth(), 42);
    auto strip = area.removeFromBottom (30).translated (-10, -10);
    // Cancel is cut off the right end first: at width 300 it covers x 190 to 290, the confirming
    // button 90 to 190.
    cancelButton.setBounds (strip.removeFromRight (100));
    confirmButton.setBounds (strip.removeFromRight (100));
}

void ChooserComponent::setPrompt (const juce::String& text)
{
    prompt.setText (text, juce::dontSendNotification);
    prompt.setVisible (text.isNotEmpty());
}

bool ChooserComponent::confirmEntry (const juce::String& text)
{
    // Among equal texts the last one ends up selected; with empty or unknown text the present
    // selection stays and is what confirm() judges.
    for (int i = 0; i < list.getNumItems(); ++i)
        if (text.isNotEmpty() && list.getItemText (i) == text)
            list.setSelectedItemIndex (i, juce::sendNotificationSync);

    return confirm();
}

bool ChooserComponent::confirm()
{
    if (! acceptChoice())
        return false;

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->exitModalState (1);

    return true;
}

void ChooserComponent::buttonClicked (juce::Button* button)
{
    if (button == &cancelButton)
    {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->closeButtonPressed();
    }
    else if (button == &confirmButton)
    {
        confirm();
    }
}

//==============================================================================
ListChooserComponent::ListChooserComponent (const ListChoice& c)
    : ChooserComponent ("OK"), choice (c)
{
    // Item ids start at 1 because a combo box reserves 0 for no selection.
    for (int i = 0; i < choice.entries.size(); ++i)
        list.addItem (choice.entries[i], i + 1);

    list.setTextWhenNothingSelected (choice.emptyText);
    list.setTextWhenNoChoicesAvailable (choice.emptyText);
    list.setSelectedItemIndex (choice.shownFirst(), juce::dontSendNotification);

    // triggerClick() posts the click, so confirm() runs later from the message loop, once
    // construction is over and a dialog can enclose the chooser.
    if (choice.confirmAtOnce)
        confirmButton.triggerClick();
}

//==============================================================================
DeviceSelectComponent::DeviceSelectComponent (const ListChoice& deviceChoice)
    : ListChooserComponent (deviceChoice)
{
    setName ("DeviceSelectComponent");
    setPrompt ("The Orvik device to work with:");
}

juce::String DeviceSelectComponent::getLastSelectedDevice() const
{
    return choice.textOf (list.getSelectedItemIndex());
}

Product DeviceSelectComponent::getSelectedProduct() const
{
    return Product::pidFromDeviceName (getLastSelectedDevice());
}

//==============================================================================
namespace
{
    // Sets the index on a copy before the base constructor runs, since the chooser's own choice is
    // const afterwards.
    ListChoice shownFrom (ListChoice choice, int preselectIndex)
    {
        choice.preselected = preselectIndex;
        return choice;
    }
}

FirmwareSelectComponent::FirmwareSelectComponent (const juce::ValueTree& catalogue, int preselectIndex)
    : ListChooserComponent (shownFrom (FirmwareChoice::make (catalogue), preselectIndex))
{
    setPrompt ("The firmware to write (the newest is shown first):");
}

FirmwareSelectComponent::FirmwareSelectComponent (const ListChoice& firmwareChoice)
    : ListChooserComponent (firmwareChoice)
{
    setPrompt ("The firmware to write (the newest is shown first):");
}

juce::URL FirmwareSelectComponent::getDownloadUrl() const
{
    return firmwareDownloadUrl (choice.details, list.getSelectedItemIndex());
}

} // namespace orvik
