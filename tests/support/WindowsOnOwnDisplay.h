#pragma once

// The framework's X headers, for checks that look at windows through X themselves: include
// this after GoogleTest (the X headers define None) and before anything else of the
// framework's windowing.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <cstdlib>

#include <juce_gui_basics/juce_gui_basics.h>

#include "VirtualDisplay.h"

/** Puts the windows this process opens on a private display of their own. The framework
    meets the X server once per process (ctest runs every check in its own), so a check that
    needs it must be the first to open a window. A server's refusal of a request (the
    framework names window-manager properties a bare server has never heard of) is not the end
    of the process, as in the program. */
struct WindowsOnOwnDisplay
{
    WindowsOnOwnDisplay()
    {
        if (! juce::File ("/usr/bin/Xvfb").existsAsFile())
        {
            skipReason = "needs Xvfb";
            return;
        }

        if (juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
        {
            skipReason = "the framework has met an X server before this check; run it on its own";
            return;
        }

        // The display outlives the framework's connection to it, which closes at the end of the process.
        static VirtualDisplay display;

        if (! display.running)
        {
            problem = display.problem;
            return;
        }

        ::setenv ("DISPLAY", (":" + juce::String (display.number)).toRawUTF8(), 1);
        XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    }

    juce::String skipReason, problem;
};
