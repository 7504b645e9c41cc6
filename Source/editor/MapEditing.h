#pragma once

#include "StatusLine.h"
#include "AttributeBoxes.h"

/** The editing commands over the selected controls: undo and redo, copy and paste of a
    control's settings, one box's choice for every selected control, numbering in series, a
    control put back to factory, a mode's map copied into the current one. Each change is one
    step of the workspace's history, and each says what it did (or why not) in the status line.
    They know the editor only through the view they are given. */
class MapEditing
{
public:
    struct View
    {
        StatusLine& status;
        std::function<int()> primary;                           ///< the control the boxes show; 0 for none
        std::function<juce::Array<int>()> selection;            ///< every selected control, in panel order
        std::function<void (int mode, int control)> revealStep; ///< the maps changed: show this mode and control
    };

    MapEditing (Zelmo& workspace, View view);

    void undo();
    void redo();
    void copy();
    void paste();

    /** The choice of an item of a box for every selected control that takes it. */
    void choose (AttributeBoxes::Which box, int item);

    /** Consecutive numbers over the selection, from the first control's. */
    void numberInSeries();

    /** The selected controls back to their factory settings. */
    void putBackToFactory();

    /** The current map takes another mode's settings. */
    void copyMapFrom (CtMode source);

    /** Says what R did and how to bring the map back. */
    void sayReset();

    bool hasCopy() const noexcept       { return copied.from != 0; }

private:
    struct Copied
    {
        int from = 0;
        std::vector<std::pair<juce::Identifier, int>> settings;
    };

    juce::String nameOf (int id) const;

    Zelmo& workspace;
    View view;
    Copied copied;
};
