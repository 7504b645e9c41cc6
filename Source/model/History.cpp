/*
 * Keeps words beside the undo manager's transactions. Each step gets a number that is both the
 * transaction's name, such as "#7", and its key in the map, so undo and redo find the words from
 * the name. begin must come before the tree changes it covers, and nameLast before the next begin.
 */
#include "History.h"

namespace
{
    // Room for well over ten thousand box changes; what goes past it drops the oldest steps.
    constexpr int unitsToKeep = 4 * 1024 * 1024;
    constexpr int stepsAlwaysKept = 100;
    constexpr size_t mostStepsRemembered = 30000;

    juce::String nameOf (int number)    { return "#" + juce::String (number); }
}

History::History() : undoManager (unitsToKeep, stepsAlwaysKept) {}

void History::begin (const Step& step)
{
    undoManager.beginNewTransaction (nameOf (next));
    steps[next++] = step;

    // The map is ordered by number, so its first entry is the oldest.
    while (steps.size() > mostStepsRemembered)
        steps.erase (steps.begin());
}

void History::nameLast (const juce::String& undone, const juce::String& redone)
{
    // The step begun last has the number before next; before the first begin that is 0, which is
    // not found.
    if (const auto last = steps.find (next - 1); last != steps.end())
    {
        last->second.undone = undone;
        last->second.redone = redone;
    }
}

const History::Step* History::stepNamed (const juce::String& name) const
{
    if (! name.startsWithChar ('#'))
        return nullptr;

    const auto found = steps.find (name.substring (1).getIntValue());
    return found != steps.end() ? &found->second : nullptr;
}

std::optional<History::Step> History::undo()
{
    if (! undoManager.canUndo())
        return {};

    // Looked up before the undo, since afterwards the description names the step before it. A step
    // whose words were dropped is still taken back and returns an empty Step.
    const auto* step = stepNamed (undoManager.getUndoDescription());
    const auto taken = step != nullptr ? *step : Step();
    undoManager.undo();
    return taken;
}

std::optional<History::Step> History::redo()
{
    if (! undoManager.canRedo())
        return {};

    const auto* step = stepNamed (undoManager.getRedoDescription());
    const auto taken = step != nullptr ? *step : Step();
    undoManager.redo();
    return taken;
}

juce::String History::nextUndo() const
{
    const auto* step = undoManager.canUndo() ? stepNamed (undoManager.getUndoDescription()) : nullptr;
    return step != nullptr ? step->undone : juce::String();
}

juce::String History::nextRedo() const
{
    const auto* step = undoManager.canRedo() ? stepNamed (undoManager.getRedoDescription()) : nullptr;
    return step != nullptr ? step->redone : juce::String();
}

void History::clear()
{
    // The counter runs on, so new steps do not reuse old numbers.
    undoManager.clearUndoHistory();
    steps.clear();
}
