#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keeps a shown window at its one size and tells the window manager that it has that size
    only, so that it offers no maximising and no resizing. The size is the program's (what the
    window's content needs), never the one the window reports at that moment: while a window is
    placed, the framework and the window manager pass through other sizes, and a size written
    then would be the one the window is held to. The framework writes the size into the
    window's hints and then replaces the hints with its position, so the size is written again
    here. */
void keepFixedSize (juce::Component& window, juce::Point<int> size);
