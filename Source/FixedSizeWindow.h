#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells the window manager that a shown window has one size only, so that it offers no
    maximising and no resizing. The framework writes that size into the window's hints and
    then replaces the hints with its position, so the size is written again here. */
void askWindowManagerForFixedSize (juce::Component& window);
