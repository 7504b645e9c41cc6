#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

#include "tonsel.h"

/** The size of the program's windows the user chooses, in percent of what the desktop's scale
    gives (SettingsStore::windowSizes; 0 for the desktop's own). It is the framework's scale
    factor, so every window is drawn anew at that size, text and pictures from their outlines
    and sources, never an enlarged image. */
namespace WindowSize
{
    /** The next size larger (direction 1) or smaller (-1) than the one chosen (the desktop's
        counts as 100 %); the same size at either end. */
    int step (int current, int direction);

    /** The size a key asks for, from the one chosen now: Ctrl+= (or Ctrl++) the next larger,
        Ctrl+- the next smaller (the numeric pad's + and - too), Ctrl+0 the desktop's; the same
        size at either end. Nothing for any other key. */
    std::optional<int> forKey (const juce::KeyPress& key, int current);

    /** The sizes as a menu, the one chosen now ticked; choosing one calls choose with it. */
    juce::PopupMenu menu (int current, std::function<void (int)> choose);

    /** Where a size is drawn smaller so that the window fits the screen, the percent it is
        drawn at; 0 where it is drawn as chosen. */
    int drawnAt();

    /** What the status line says of a size chosen: the size, and where it is drawn smaller so
        that the window fits the screen, at what. */
    juce::String describe (int percent, int drawnPercent);

    /** Once the desktop's scale is applied and before the first window: the program is drawn
        at the chosen size of it from here on. */
    void applyAtStart (int percent);

    /** The framework's scale for a size: the desktop's (as found at the start) times the size. */
    void apply (int percent);

    /** A window that takes a size the user chooses while it is shown: it is drawn at the new
        scale, still fits the screen and keeps its one size. */
    struct Window
    {
        virtual ~Window() = default;
        virtual void showAtChosenSize() = 0;
    };

    /** Takes the size as the user's choice (kept in the workspace's settings) and shows the
        window that holds this component at it where it is a Window; what the status line says. */
    juce::String choose (juce::Component& inWindow, Zelmo& workspace, int percent);
}
