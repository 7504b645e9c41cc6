// A window keeps the size the program gives it, and the window manager is told that size only.

#include <gtest/gtest.h>

#include "support/WindowsOnOwnDisplay.h"

#include "DesktopScale.h"
#include "FixedSizeWindow.h"
#include "WindowSize.h"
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

// The editor's window with its frame, on screens as the framework sees them (logical pixels):
// at a desktop scale of 2 a 1920x1080 screen is 960x540 less its panels.
TEST (FixedSizeWindow, ItIsDrawnSmallerOnlyWhereItWouldNotFitTheScreen)
{
    const juce::Point<int> editor { 979 + 16, 473 + 48 };
    const std::tuple<juce::Rectangle<int>, float> cases[] = {
        { { 0, 0, 1920, 1050 }, 1.0f },                 // scale 1
        { { 0, 0, 960, 540 - 30 }, 960.0f / 995.0f },     // scale 2, a panel of 60
        { { 0, 0, 1280, 800 }, 1.0f },
        { { 0, 0, 1920 / 2, 1200 / 2 }, 960.0f / 995.0f }, // scale 2, 1920x1200
        { juce::Rectangle<int>(), 1.0f },
    };

    for (const auto& [area, expected] : cases)
    {
        const auto fit = scaleToFit (editor, area);
        EXPECT_FLOAT_EQ (fit, expected) << area.toString();
        EXPECT_LE ((float) editor.x * fit, (float) juce::jmax (area.getWidth(), editor.x)) << area.toString();
        EXPECT_LE ((float) editor.y * fit, (float) juce::jmax (area.getHeight(), editor.y)) << area.toString();
    }
}

// A desktop scale at which the editor's window is wider than the screen (here 2 on a screen
// 1280 wide): the program is drawn smaller, and the window with its frame lies on the screen.
TEST (FixedSizeWindow, AtADesktopScaleTooLargeForTheScreenTheWindowIsMadeToFit)
{
    const WindowsOnOwnDisplay own;

    if (own.skipReason.isNotEmpty())
        GTEST_SKIP() << own.skipReason;

    ASSERT_TRUE (own.problem.isEmpty()) << own.problem;

    auto& desktop = juce::Desktop::getInstance();
    desktop.setGlobalScaleFactor (2.0f);
    const juce::Point<int> frame { 16, 48 };

    juce::DocumentWindow window ("Fitted", juce::Colours::grey, 0);
    window.setUsingNativeTitleBar (true);
    window.setSize (979, 473);
    fitOnScreen (window, frame);
    window.centreWithSize (979, 473);
    window.setVisible (true);
    pump ((int) (300 * testing_time::slowdown));

    const auto screen = desktop.getDisplays().getPrimaryDisplay()->userArea;
    const auto scale = desktop.getGlobalScaleFactor();
    EXPECT_LT (scale, 2.0f);
    EXPECT_TRUE (screen.contains (window.getScreenBounds().expanded (frame.x / 2, 0).withTrimmedTop (-(frame.y - frame.x / 2))))
        << window.getScreenBounds().toString() << " on " << screen.toString() << " at " << scale;
    EXPECT_EQ (window.getWidth(), 979);

    window.setVisible (false);
    desktop.setGlobalScaleFactor (1.0f);
}

// What the desktop says its scale is, where the framework does not read it.
TEST (DesktopScale, GdkScaleAndXftDpiAreRead)
{
    const std::pair<const char*, int> gdk[] = { { "2", 2 }, { " 3 ", 3 }, { "1", 1 }, { "", 0 }, { "0", 0 }, { "1.5", 0 }, { "two", 0 }, { "9", 0 } };

    for (const auto& [value, scale] : gdk)
        EXPECT_EQ (DesktopScale::ofGdkScale (value), scale) << value;

    const std::pair<const char*, double> resources[] = {
        { "Xft.dpi:\t192\n", 2.0 }, { "Xcursor.size: 48\nXft.dpi: 144\nXft.antialias: 1\n", 1.5 }, { "Xft.dpi:96", 1.0 },
        { "Xft.dpi: 72", 1.0 }, { "Xft.dpi: 960", 4.0 }, { "Xcursor.size: 48\n", 0.0 }, { "", 0.0 }, { "Xft.dpi: none", 0.0 },
        { "XTerm*faceSize: 12\nXft.dpiX: 200\n", 0.0 } };

    for (const auto& [text, scale] : resources)
        EXPECT_DOUBLE_EQ (DesktopScale::ofResources (text), scale) << text;
}

// The keys step through the sizes offered, from the size chosen now (none is the desktop's,
// drawn as 100 %), and stay at either end; other keys are not theirs.
TEST (WindowSize, TheKeysStepThroughTheSizesAndTheMenuTicksTheChosenOne)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const juce::KeyPress larger ('=', ctrl, 0), plus ('+', ctrl | juce::ModifierKeys::shiftModifier, 0), smaller ('-', ctrl, 0),
                         desktops ('0', ctrl, 0), padPlus (juce::KeyPress::numberPadAdd, ctrl, 0);
    struct Case { juce::KeyPress key; int from; std::optional<int> to; };
    const Case cases[] = {
        { larger, 0, 125 }, { larger, 100, 125 }, { plus, 150, 175 }, { padPlus, 175, 200 }, { larger, 200, 200 },
        { smaller, 200, 175 }, { smaller, 125, 100 }, { smaller, 100, 100 }, { smaller, 0, 0 },
        { desktops, 175, 0 }, { desktops, 0, 0 },
        { juce::KeyPress ('=', 0, 0), 100, std::nullopt }, { juce::KeyPress ('-', ctrl | juce::ModifierKeys::altModifier, 0), 150, std::nullopt },
        { juce::KeyPress ('9', ctrl, 0), 100, std::nullopt } };

    for (const auto& c : cases)
        EXPECT_EQ (WindowSize::forKey (c.key, c.from), c.to) << c.key.getTextDescription() << " from " << c.from;

    // The menu: Larger, Smaller, then the desktop's and every size, the one chosen ticked.
    for (const auto chosen : { 0, 150 })
    {
        juce::StringArray ticked, offered;
        const auto menu = WindowSize::menu (chosen, [] (int) {});

        for (juce::PopupMenu::MenuItemIterator item (menu); item.next();)
        {
            offered.add (item.getItem().text.upToFirstOccurrenceOf ("\t", false, false));

            if (item.getItem().isTicked)
                ticked.add (offered[offered.size() - 1]);
        }

        offered.removeEmptyStrings();
        EXPECT_EQ (offered.joinIntoString ("|"), "Larger|Smaller|The Desktop's|100 %|125 %|150 %|175 %|200 %");
        EXPECT_EQ (ticked.joinIntoString ("|"), chosen == 0 ? "The Desktop's" : "150 %");
    }

    EXPECT_EQ (WindowSize::describe (150, 0), "Window size: 150 % of the desktop's.");
    EXPECT_EQ (WindowSize::describe (200, 163), "Window size: 200 % of the desktop's. Drawn at 163 % so that the window fits the screen.");
}
