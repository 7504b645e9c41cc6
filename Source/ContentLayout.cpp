// Where the editor's parts sit: the boxes, their captions, the commands, the panel, the logos.

#include "ContentComponent.h"

// Both helpers work from the component's current size, and the panel's top follows the product
// logo. The logo image has to be loaded before this runs: an empty image has height 0, which would
// put the panel at y 8.
void ContentComponent::resized()
{
    updLayoutOfComboBoxes();
    updLayoutOfCommandBtns();
    panel->setBounds (0, (int) prodLogoArea().getBottom(), getWidth(), getHeight());
}

// The order matters, because later rectangles are computed from the bounds just given to earlier
// components. Moving statusLine above connectionStatus, for instance, would use the position of
// the previous layout.
void ContentComponent::updLayoutOfComboBoxes()
{
    const auto w = getWidth(), h = getHeight();

    modelSelector.setBounds ((int) ((double) w - 210.6 - 26.0), 16, 210, 22);
    connectionStatus.setBounds (w - 26 - 360, 340, 360, 20);
    // Ends 12 pixels before connectionStatus. At w = 1000 that one starts at 614, so this is 557
    // wide and ends at 602.
    statusLine.setBounds (45, 340, connectionStatus.getX() - 45 - 12, 20);

    modeBox.setBounds (45, h - 65, 200, 22);
    // Each offset is the left margin of 45 plus 30 for every gap so far: typeBox starts at 275,
    // channelBox at 415, valueBox at 555 and optionBox at 785.
    typeBox.setBounds (modeBox.getWidth() + 75, h - 65, 110, 22);
    channelBox.setBounds (modeBox.getWidth() + typeBox.getWidth() + 105, h - 65, 110, 22);
    valueBox.setBounds (modeBox.getWidth() + typeBox.getWidth() + channelBox.getWidth() + 135, h - 65, 200, 22);
    optionBox.setBounds (valueBox.getX() + valueBox.getWidth() + 30, h - 65, 110, 22);

    selectHint.setBounds (typeBox.getX(), h - 108, optionBox.getRight() - typeBox.getX(), 20);

    const std::pair<CaptionIndex, juce::Component*> captionBoxes[] = {
        { modeCaption, &modeBox }, { valueCaption, &valueBox }, { channelCaption, &channelBox },
        { typeCaption, &typeBox }, { optionCaption, &optionBox }
    };

    // Captions are looked up by index, so the order of the table is free, but each entry must
    // already exist.
    for (const auto& [index, box] : captionBoxes)
        captions[(size_t) index]->setBounds (box->getX(), h - 85, box->getWidth(), 22);
}

void ContentComponent::updLayoutOfCommandBtns()
{
    const auto h = getHeight();
    const auto width = 94;
    upgradeButton.setBounds (65, h - 33, 130, 23);     // its longer name in the buttons' one font
    connectButton.setBounds (width + 249, h - 33, width, 23);
    sendButton.setBounds (width + 355, h - 33, width, 23);
    loadButton.setBounds (width + 461, h - 33, width, 23);
    saveButton.setBounds (width + 567, h - 33, width, 23);
    followToggle.setBounds (width + 690, h - 33, 150, 23);
}

juce::Rectangle<float> ContentComponent::orvikLogoArea() const
{
    return { 34.0f, 10.0f, (float) (orvikLogo.getWidth() / 2), (float) (orvikLogo.getHeight() / 2) };
}

juce::Rectangle<float> ContentComponent::prodLogoArea() const
{
    // Centred on x = 465 whatever the component's width: a logo 300 wide spans 315 to 615.
    return { (float) (465 - prodLogo.getWidth() / 2), 8.0f, (float) prodLogo.getWidth(), (float) prodLogo.getHeight() };
}
