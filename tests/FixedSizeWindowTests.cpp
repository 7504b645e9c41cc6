// A window keeps the size the program gives it, and the window manager is told that size only.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>
#include <cstdlib>

#include <juce_gui_basics/juce_gui_basics.h>

#include "FixedSizeWindow.h"
#include "support/TestTiming.h"
#include "support/VirtualDisplay.h"

namespace
{
    void pump (int ms)      { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** The minimum and maximum size in the window's hints, as the window manager reads them. */
    std::pair<juce::Point<int>, juce::Point<int>> sizeHintsOf (juce::Component& window)
    {
        auto* display = XOpenDisplay (nullptr);
        std::pair<juce::Point<int>, juce::Point<int>> found;

        if (display == nullptr)
            return found;

        XSizeHints hints {};
        long supplied = 0;

        if (XGetWMNormalHints (display, (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle(), &hints, &supplied)
             && (hints.flags & PMinSize) != 0 && (hints.flags & PMaxSize) != 0)
            found = { { hints.min_width, hints.min_height }, { hints.max_width, hints.max_height } };

        XCloseDisplay (display);
        return found;
    }
}

TEST (FixedSizeWindow, AWindowThatPassedThroughAnotherSizeGetsItsOwnBackAndIsHeldToIt)
{
    if (! juce::File ("/usr/bin/Xvfb").existsAsFile())
        GTEST_SKIP() << "needs Xvfb";

    // The framework meets the X server once per process; ctest runs every check in its own.
    if (juce::XWindowSystem::getInstanceWithoutCreating() != nullptr)
        GTEST_SKIP() << "the framework has met an X server before this check; run it on its own";

    // The display outlives the framework's connection to it, which closes at the end of the process.
    static VirtualDisplay display;
    ASSERT_TRUE (display.running) << display.problem;
    ::setenv ("DISPLAY", (":" + juce::String (display.number)).toRawUTF8(), 1);
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });

    juce::DocumentWindow window ("Fixed", juce::Colours::grey, 0);
    window.setUsingNativeTitleBar (true);
    window.centreWithSize (400, 300);
    window.setVisible (true);
    pump ((int) (300 * testing_time::slowdown));
    ASSERT_NE (window.getPeer(), nullptr);

    // The window is somewhere else and smaller for a moment, as while it is being placed.
    window.setBounds (0, 0, 60, 40);
    pump (100);

    keepFixedSize (window, { 400, 300 });
    pump (100);

    EXPECT_EQ (window.getWidth(), 400);
    EXPECT_EQ (window.getHeight(), 300);
    const auto [minimum, maximum] = sizeHintsOf (window);
    EXPECT_EQ (minimum, juce::Point<int> (400, 300));
    EXPECT_EQ (maximum, juce::Point<int> (400, 300));
}
