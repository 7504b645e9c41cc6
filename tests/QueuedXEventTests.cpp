// Input events the X library has already read into its own queue are handled at once, not
// when the next event happens to arrive.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <gtest/gtest.h>
#include <cstdlib>

#include <juce_gui_basics/juce_gui_basics.h>

#include "QueuedXEvents.h"
#include "support/TestTiming.h"
#include "support/VirtualDisplay.h"

namespace
{
    /** A window that counts the clicks it gets. */
    struct ClickedWindow : public juce::DocumentWindow
    {
        struct Surface : public juce::Component
        {
            void mouseUp (const juce::MouseEvent&) override     { ++clicks; }
            int clicks = 0;
        };

        ClickedWindow() : juce::DocumentWindow ("Queued events", juce::Colours::grey, 0)
        {
            setUsingNativeTitleBar (true);
            surface.setSize (240, 120);
            setContentNonOwned (&surface, true);
            centreWithSize (240, 120);
            setVisible (true);
        }

        Surface surface;
    };

    void pump (int ms)      { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    /** A click of the left button in the middle of the window, put where the library keeps the
        events it has read while it waited for the server: nothing is left to read on the
        connection, as after a repaint that checked for finished images. */
    void queueClick (juce::Component& window)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        for (const auto type : { ButtonRelease, ButtonPress })
        {
            XEvent event {};
            auto& button = event.xbutton;
            button.type = type;
            button.display = display;
            button.window = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
            button.root = DefaultRootWindow (display);
            button.x = window.getWidth() / 2;
            button.y = window.getHeight() / 2;
            button.x_root = window.getScreenX() + button.x;
            button.y_root = window.getScreenY() + button.y;
            button.state = type == ButtonRelease ? Button1Mask : 0;
            button.button = Button1;
            button.same_screen = True;
            XPutBackEvent (display, &event);     // in front of what is queued: the press first
        }
    }
}

TEST (QueuedXEvents, AnEventTheLibraryHasAlreadyReadIsHandledWithoutWaitingForAnother)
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

    // As in the program: a request the server refuses (the framework names window-manager
    // properties that a bare server has never heard of) is not the end of the process.
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    ClickedWindow window;
    ASSERT_NE (juce::XWindowSystem::getInstance()->getDisplay(), nullptr);
    ASSERT_NE (window.getPeer(), nullptr);
    pump ((int) (500 * testing_time::slowdown));

    // Without the watch the click waits for an event that never comes.
    queueClick (window);
    pump (300);
    EXPECT_EQ (window.surface.clicks, 0) << "the framework now reads the library's queue itself";

    QueuedXEvents watch (window);
    const auto end = juce::Time::getMillisecondCounterHiRes() + testing_time::generousWaitMs;

    while (window.surface.clicks == 0 && juce::Time::getMillisecondCounterHiRes() < end)
        pump (QueuedXEvents::checkIntervalMs);

    EXPECT_EQ (window.surface.clicks, 1);
}
