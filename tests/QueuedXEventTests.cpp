// Input events the X library has already read into its own queue are handled at once, not
// when the next event happens to arrive.

#include <gtest/gtest.h>

#include "support/WindowsOnOwnDisplay.h"

#include "QueuedXEvents.h"
#include "support/TestTiming.h"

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

    /** The left button's press or release in the middle of the window. */
    XEvent buttonEvent (juce::Component& window, int type)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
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
        return event;
    }

    /** A click put where the library keeps the events it has read while it waited for the
        server: nothing is left to read on the connection, as after a repaint that checked for
        finished images. */
    void queueClick (juce::Component& window)
    {
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        for (const auto type : { ButtonRelease, ButtonPress })
        {
            auto event = buttonEvent (window, type);
            XPutBackEvent (display, &event);     // in front of what is queued: the press first
        }
    }
}

TEST (QueuedXEvents, AnEventTheLibraryHasAlreadyReadIsHandledWithoutWaitingForAnother)
{
    const WindowsOnOwnDisplay own;

    if (own.skipReason.isNotEmpty())
        GTEST_SKIP() << own.skipReason;

    ASSERT_TRUE (own.problem.isEmpty()) << own.problem;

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

    // A click the library reads from the connection while it waits for the server (as a
    // repaint's sync does) is handled at once too: the library tells the watch of the read.
    ASSERT_TRUE (watch.hearsReads());
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        for (const auto type : { ButtonPress, ButtonRelease })
        {
            auto event = buttonEvent (window, type);
            XSendEvent (display, event.xbutton.window, False, ButtonPressMask | ButtonReleaseMask, &event);
        }

        XSync (display, False);
        EXPECT_GT (XEventsQueued (display, QueuedAlready), 0) << "the sync left nothing in the library's queue";
    }

    const auto secondEnd = juce::Time::getMillisecondCounterHiRes() + testing_time::generousWaitMs;

    while (window.surface.clicks < 2 && juce::Time::getMillisecondCounterHiRes() < secondEnd)
        pump (5);

    EXPECT_EQ (window.surface.clicks, 2);
}
