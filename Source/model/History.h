#pragma once

#include "Maps.h"

#include <map>

/** The history of changes to the maps while the program runs: each change (a box, a reset, a
    paste, a load, a map from the library, a backup brought back, a map copied from another
    mode) is one step, a transaction of the framework's undo manager over the maps' trees,
    remembered with its words and the mode and control to return to. Bounded in memory: the
    oldest steps go first. */
class History
{
public:
    /** What a step was: its words as the status line says them once undone ("Play, Channel
        5 → 1") and once redone, the mode whose map it changed and the control to select (0 for
        none). */
    struct Step
    {
        juce::String undone, redone;
        int mode = 0, control = 0;
    };

    History();

    /** Starts a step: every change to the trees made with manager() until the next begin
        belongs to it. A step that changes nothing is not kept. */
    void begin (const Step& step);

    /** Gives the step begun last its words, once they are known. */
    void nameLast (const juce::String& undone, const juce::String& redone);

    /** What tree changes are recorded by. */
    juce::UndoManager* manager() noexcept           { return &undoManager; }

    bool canUndo() const                             { return undoManager.canUndo(); }
    bool canRedo() const                             { return undoManager.canRedo(); }

    /** Takes the last step back (or does the last one taken back again); what it was, or
        nothing when there is none. The trees change; the caller brings the tables into step. */
    std::optional<Step> undo();
    std::optional<Step> redo();

    /** What the next undo and redo would take back or do again; empty for none. */
    juce::String nextUndo() const;
    juce::String nextRedo() const;

    /** Forgets every step (a new set of maps that has no past, as at a restore of the settings). */
    void clear();

    /** The memory the undo manager counts for the steps it keeps. */
    int unitsKept() const                            { return undoManager.getNumberOfUnitsTakenUpByStoredCommands(); }

private:
    const Step* stepNamed (const juce::String& name) const;

    juce::UndoManager undoManager;
    std::map<int, Step> steps;      // by the number in the transaction's name
    int next = 1;
};
