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

/** The scale at which a window needing this much room (its frame and title bar included)
    fits the area the desktop leaves free: 1 where it fits as it is, smaller where it does not
    (a 1920 by 1080 screen at a desktop scale of 2), never larger. */
float scaleToFit (juce::Point<int> needed, juce::Rectangle<int> available);

/** Before a window is placed: where it would not fit the primary screen with this much frame
    around it, makes the program's scale smaller (for every window) until it does; the window
    keeps its size in the program's units, and so is drawn smaller. */
void fitOnScreen (juce::Component& window, juce::Point<int> frame);
