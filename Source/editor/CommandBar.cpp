#include "CommandBar.h"

CommandBar::CommandBar()
{
    follow.setTooltip ("Touch a control on the keyboard and the editor selects it");
    follow.setColour (juce::ToggleButton::textColourId, juce::Colours::black);
    follow.setColour (juce::ToggleButton::tickColourId, juce::Colours::black);
    follow.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff555555));
}

void CommandBar::addTo (juce::Component& parent)
{
    // In the order the editor has always added them.
    for (auto* c : { &save, &load, &send, &upgrade, &connect })
        parent.addAndMakeVisible (*c);
}

void CommandBar::layOut (int y)
{
    const auto width = 94;
    upgrade.setBounds (65, y, width, 23);
    connect.setBounds (width + 249, y, width, 23);
    send.setBounds (width + 355, y, width, 23);
    load.setBounds (width + 461, y, width, 23);
    save.setBounds (width + 567, y, width, 23);
    follow.setBounds (width + 690, y, 150, 23);
}

CommandButton* CommandBar::find (const juce::String& text) noexcept
{
    for (auto* c : commands())
        if (c->getButtonText() == text)
            return c;

    return nullptr;
}
