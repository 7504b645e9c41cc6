// The wizard in a real window: keys reach it as the window system delivers them.

#include <gtest/gtest.h>

#include "support/WindowsOnOwnDisplay.h"

#include <orvik_ui/orvik_ui.h>
#include <orvik_simulation/orvik_simulation.h>

#include "support/TestContext.h"

namespace
{
    using namespace orvik;

    /** The About boxes on the screen. */
    int aboutBoxesShown()
    {
        // Walks the desktop's top-level components and counts the visible ones whose name contains
        // the About box's title, so a second box opened by one key press makes the result 2. A box
        // that has been dismissed but not yet deleted is invisible and is not counted.
        int shown = 0;

        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isVisible()
                                                                           && c->getName().contains ("Orvik Firmware Upgrader"))
                ++shown;

        return shown;
    }
}

// F1 with the focus in the wizard (as after a click on it): the About box takes the focus as
// it opens, and the key must not then be handed to the wizard a second time.
TEST (UpgraderWindow, F1OpensOneAboutBoxWhereverTheFocusIs)
{
    // Declared first so that it outlives the wizard and its window: locals go in reverse order.
    WindowsOnOwnDisplay own;

    if (own.skipReason.isNotEmpty())
        GTEST_SKIP() << own.skipReason;

    ASSERT_TRUE (own.problem.isEmpty()) << own.problem;

    const TestContext context;
    VirtualMidiService service;
    const MidiPorts::ScopedService usingService (service);
    FirmwareUpgradeComponent wizard (135, true);

    // Both start at -1, so a stage that never ran fails the comparison with 1 at the end.
    int withWizardFocused = -1, withNothingFocused = -1;
    int stage = 0;

    struct Steps : public juce::Timer
    {
        std::function<void()> step;
        void timerCallback() override   { step(); }
    } steps;

    // Counts down so that the index stays valid should ending a modal state shorten the list.
    const auto closeAboutBoxes = []
    {
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = modal.getNumModalComponents(); --i >= 0;)
            if (auto* c = modal.getModalComponent (i); c != nullptr && c->getName().contains ("Orvik Firmware Upgrader"))
                c->exitModalState (0);
    };

    // Runs one stage per timer tick, inside the loop of runModal, so the focus changes and boxes
    // of one stage have settled before the next looks at them.
    steps.step = [&]
    {
        auto* peer = wizard.getPeer();

        switch (stage++)
        {
            case 0:
                if (peer != nullptr)
                    peer->grabFocus();
                break;
            case 1:
                wizard.grabKeyboardFocus();
                break;
            case 2:
                // Inside this lambda a failed ASSERT leaves only this tick. The stage number has
                // already moved on, so the default stage still closes the window.
                ASSERT_NE (peer, nullptr);
                EXPECT_TRUE (wizard.hasKeyboardFocus (true)) << "the wizard did not get the focus";
                peer->handleKeyPress (juce::KeyPress (juce::KeyPress::F1Key));
                break;
            case 3:
                withWizardFocused = aboutBoxesShown();
                closeAboutBoxes();
                break;
            case 4:
                if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
                    focused->giveAwayKeyboardFocus();

                if (peer != nullptr)
                    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::F1Key));
                break;
            case 5:
                withNothingFocused = aboutBoxesShown();
                closeAboutBoxes();
                break;
            default:
                // Ends the wizard's modal state, which lets runModal below return.
                steps.stopTimer();

                if (auto* window = wizard.getTopLevelComponent())
                    window->exitModalState (0);
                break;
        }
    };

    // Has to start first, because runModal does not return until the last stage.
    steps.startTimer (300);
    Dialogs::runModal (wizard, "Firmware Upgrade", nullptr, false);

    EXPECT_EQ (withWizardFocused, 1);
    EXPECT_EQ (withNothingFocused, 1);
}
