// A window keeps the size the program gives it, and the window manager is told that size only.

#include <gtest/gtest.h>

#include "support/WindowsOnOwnDisplay.h"

#include "FixedSizeWindow.h"
#include "support/TestTiming.h"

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
    const WindowsOnOwnDisplay own;

    if (own.skipReason.isNotEmpty())
        GTEST_SKIP() << own.skipReason;

    ASSERT_TRUE (own.problem.isEmpty()) << own.problem;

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
