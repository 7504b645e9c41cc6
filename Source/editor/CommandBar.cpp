/*
 * Places the command buttons and the follow switch along one line and keeps Undo and Redo in step
 * with the edit history. addTo leaves out the follow switch, which the owner has to add itself.
 */
#include "CommandBar.h"

CommandBar::CommandBar()
{
    follow.setTooltip ("Touch a control on the keyboard and the editor selects it");
    follow.setColour (juce::ToggleButton::textColourId, juce::Colours::black);
    follow.setColour (juce::ToggleButton::tickColourId, juce::Colours::black);
    follow.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff555555));
    // Starts with an empty history, so Undo and Redo are grey until the owner reports one.
    showHistory ({}, false, {}, false);
}

void CommandBar::showHistory (const juce::String& nextUndo, bool canUndo, const juce::String& nextRedo, bool canRedo)
{
    undo.setEnabled (canUndo);
    redo.setEnabled (canRedo);
    undo.setTooltip (canUndo ? "Undo " + nextUndo + " (Ctrl+Z)" : juce::String ("Nothing to undo (Ctrl+Z)"));
    redo.setTooltip (canRedo ? "Redo " + nextRedo + " (Ctrl+Shift+Z or Ctrl+Y)" : juce::String ("Nothing to redo (Ctrl+Shift+Z or Ctrl+Y)"));
}

void CommandBar::addTo (juce::Component& parent)
{
    // In the order the editor has always added them.
    for (auto* c : { &save, &load, &send, &upgrade, &connect, &undo, &redo })
        parent.addAndMakeVisible (*c);
}

void CommandBar::layOut (int y)
{
    // With width 94, Connect starts at 343, Send at 449, Load at 555 and Save at 661, leaving 12
    // between them.
    const auto width = 94;
    upgrade.setBounds (65, y, 130, 23);     // its longer name in the buttons' one font
    undo.setBounds (203, y, 64, 23);
    redo.setBounds (273, y, 64, 23);
    connect.setBounds (width + 249, y, width, 23);
    send.setBounds (width + 355, y, width, 23);
    load.setBounds (width + 461, y, width, 23);
    save.setBounds (width + 567, y, width, 23);
    follow.setBounds (width + 690, y, 150, 23);
}

CommandButton* CommandBar::find (const juce::String& text) noexcept
{
    // The match is exact and case-sensitive on the button's present text.
    for (auto* c : commands())
        if (c->getButtonText() == text)
            return c;

    return nullptr;
}
