#pragma once

#include "Buttons.h"

/** The editor's commands along the bottom of the window and the "Follow keyboard" switch.
    What each does is given to it as the button's onClick; the bar only holds and places them,
    as children of the editor in the editor's coordinates. */
class CommandBar
{
public:
    CommandBar();

    void addTo (juce::Component& parent);

    /** Places the bar on the line y. */
    void layOut (int y);

    CommandButton upgrade { "Firmware Upgrade" }, connect { "Connect" }, send { "Send Data" },
                  load { "Load File" }, save { "Save File" }, undo { "Undo" }, redo { "Redo" };
    juce::ToggleButton follow { "Follow keyboard" };

    /** The commands, left to right. */
    std::array<CommandButton*, 7> commands() noexcept     { return { &upgrade, &undo, &redo, &connect, &send, &load, &save }; }

    /** Says what Undo and Redo would do ("Undo: Play, Channel 5 → 1"), greying the one with nothing to do. */
    void showHistory (const juce::String& nextUndo, bool canUndo, const juce::String& nextRedo, bool canRedo);

    /** The command showing this text; nullptr for none. */
    CommandButton* find (const juce::String& text) noexcept;
};
