#include "AboutComponent.h"

namespace
{
    // The caller owns the label. The editor colours would matter only if a label became editable,
    // which is switched off here.
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float height, const juce::String& style,
                                            juce::Justification justification)
    {
        auto label = std::make_unique<juce::Label> (juce::String(), text);
        label->setFont (juce::Font (height).withTypefaceStyle (style));
        label->setJustificationType (justification);
        label->setEditable (false, false, false);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffeeeeee));
        label->setColour (juce::TextEditor::textColourId, juce::Colour (0xffeeeeee));
        label->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
        return label;
    }
}

AboutComponent::AboutComponent()
{
    titleLabel = makeLabel (TRANS ("Tonvela S (Harmek III) Vask"), 45.0f, "Bold", juce::Justification::centred);
    copyrightLabel = makeLabel (TRANS ("Copyright (c) Orvik"), 15.0f, "Regular", juce::Justification::centredLeft);
    linkButton = std::make_unique<juce::HyperlinkButton> (TRANS ("About Us"), juce::URL (makerPage));
    // The visible text is only a caption, so the tooltip shows where the link leads.
    linkButton->setTooltip (TRANS (makerPage));
    // The maker's red, a little lighter than pure red so that it reads on the box's dark ground.
    linkButton->setColour (juce::HyperlinkButton::textColourId, juce::Colour (0xffff4a4a));
    versionLabel = makeLabel ("v" + juce::String (VASK_VERSION) + " Build " + juce::String (buildTag).toUpperCase(),
                              18.0f, "Regular", juce::Justification::centred);

    addAndMakeVisible (*titleLabel);
    addAndMakeVisible (*copyrightLabel);
    addAndMakeVisible (*linkButton);
    addAndMakeVisible (*versionLabel);
    // Must follow the creation of all four parts, because resized() uses them unchecked.
    setSize (500, 278);
}

void AboutComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff222222));
}

void AboutComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    // At the width of 500 this spans x 10 to 490 and ends at y 128, exactly where the version line
    // begins.
    titleLabel->setBounds (w / 2 - 240, 72, 480, 56);
    versionLabel->setBounds (w / 2 - 234, 128, 150, 24);
    copyrightLabel->setBounds (13, 243, 195, 24);
    linkButton->setBounds (393, h - 36, 94, 24);
}
