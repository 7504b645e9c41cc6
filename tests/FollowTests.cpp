#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/TestTiming.h"

namespace
{
    class Follow : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            workspace->setFollowsKeyboard (true);
            workspace->setCtMode (CtMode (1));
            workspace->getCurrentMap().reset();
        }

        void TearDown() override
        {
            editor = nullptr;
            keyboard = nullptr;
            workspace->setFollowsKeyboard (true);
            EditorFixture::TearDown();
        }

        int selected()
        {
            auto* control = editor->findSelectedControl();
            return control != nullptr ? control->getCid() : 0;
        }

        /** Pumps the message loop until the editor has selected the control (or time is up). */
        bool waitForSelection (int id)
        {
            for (int waited = 0; waited < 3000 * VASK_TEST_SLOWDOWN && selected() != id; waited += 10)
                pump (10);

            return selected() == id;
        }

        void setMode (int mode)
        {
            editor->getModeBox().setSelectedItemIndex (mode, juce::sendNotificationSync);
        }

        void selectByClick (int id)
        {
            editor->getPanel().findControl (id)->triggerClick();
            pump();
        }

        std::unique_ptr<SimulatedKeyboard> keyboard;
    };

    using juce::MidiMessage;
}

// What each control sends, as the keyboard's documentation gives the factory rows: in the MCP
// modes the buttons send notes on channel 1 (Flip 50, R 74, W 75, Loop 86, Rec 95, REC 0,
// SOLO 8 ...), the jog wheel controller 16, Prog a program change, Jog controller 60, the
// fader and the pitch-bend wheel pitch bend, the pedals controllers 64 and 11, the
// modulation wheel and the master button controller 1; Reason has notes of its own for five
// buttons; in Pro Tools the buttons send controller (identifier - 1).
TEST_F (Follow, MatchesEveryKindOfMessageToItsControlInEachMode)
{
    makeEditor();

    struct Case { int mode; MidiMessage message; int expected; const char* what; };

    const Case cases[] = {
        { 1, MidiMessage::noteOn (1, 50, (juce::uint8) 100),   1,  "a button's note" },
        { 1, MidiMessage::noteOff (1, 74),                      2,  "the release of a button" },
        { 1, MidiMessage::noteOn (1, 95, (juce::uint8) 1),      9,  "Rec" },
        { 1, MidiMessage::controllerEvent (1, 16, 65),          18, "the jog wheel" },
        { 1, MidiMessage::programChange (1, 0),                 19, "Prog" },
        { 1, MidiMessage::controllerEvent (1, 60, 1),           20, "Jog" },
        { 1, MidiMessage::pitchWheel (1, 9000),                 34, "pitch bend: wheel and fader share it, the wheel wins" },
        { 1, MidiMessage::controllerEvent (1, 1, 40),           35, "controller 1: the modulation wheel over the master button" },
        { 1, MidiMessage::controllerEvent (1, 64, 127),         32, "the sustain pedal" },
        { 1, MidiMessage::controllerEvent (1, 11, 20),          33, "the expression pedal" },
        { 1, MidiMessage::noteOn (1, 60, (juce::uint8) 90),     31, "a note no button sends: the keys" },
        { 1, MidiMessage::noteOn (2, 50, (juce::uint8) 90),     0,  "a note on another channel" },
        { 1, MidiMessage::controllerEvent (1, 7, 20),           0,  "a controller nothing sends" },
        { 1, MidiMessage::programChange (1, 5),                 0,  "another program" },
        { 1, MidiMessage::pitchWheel (2, 9000),                 0,  "pitch bend on another channel" },
        { 1, MidiMessage::channelPressureChange (1, 20),        0,  "aftertouch" },
        { 2, MidiMessage::noteOn (1, 86, (juce::uint8) 90),     6,  "Logic: Loop" },
        { 9, MidiMessage::noteOn (1, 0x59, (juce::uint8) 90),   6,  "Reason: Loop's own note" },
        { 9, MidiMessage::noteOn (1, 86, (juce::uint8) 90),     31, "Reason: Cubase's Loop note is the keys'" },
        { 5, MidiMessage::controllerEvent (1, 4, 127),          5,  "Pro Tools: a button's controller" },
        { 5, MidiMessage::controllerEvent (1, 18, 127),         19, "Pro Tools: Prog" },
        { 5, MidiMessage::noteOn (1, 50, (juce::uint8) 90),     31, "Pro Tools: buttons send no notes" },
    };

    for (const auto& c : cases)
    {
        workspace->setCtMode (CtMode (c.mode));
        EXPECT_EQ (KeyboardFollower::choose (KeyboardFollower::controlsSending (c.message, *workspace), 0), c.expected)
            << "mode " << c.mode << ", " << c.what;
    }

    // Touching a control that shares its message again keeps it selected.
    workspace->setCtMode (CtMode (1));
    EXPECT_EQ (KeyboardFollower::choose (KeyboardFollower::controlsSending (MidiMessage::pitchWheel (1, 100), *workspace), 21), 21);
    EXPECT_EQ (KeyboardFollower::controlsSending (MidiMessage::noteOn (1, 23, (juce::uint8) 1), *workspace),
               juce::Array<int> ({ 10, 12 }));

    // User Defined follows the user's edits: SOLO moved to note 61 on channel 3.
    setMode (6);
    selectByClick (13);
    auto* solo = editor->getPanel().findControl (13);
    solo->setChan (3);
    solo->setValue (61);
    EXPECT_EQ (KeyboardFollower::controlsSending (MidiMessage::noteOn (3, 61, (juce::uint8) 1), *workspace), juce::Array<int> ({ 13 }));
    EXPECT_EQ (KeyboardFollower::controlsSending (MidiMessage::noteOn (1, 8, (juce::uint8) 1), *workspace), juce::Array<int> ({ 31 }));
}

TEST_F (Follow, TouchingEachKindOfControlOnTheKeyboardSelectsIt)
{
    keyboard = std::make_unique<SimulatedKeyboard> (service, 135);
    makeEditor();
    ASSERT_TRUE (editor->getFollower().isListening());

    // A User Defined map with edits, sent to the keyboard: the fader on channel 2 and SOLO on
    // note 61 of channel 3.
    setMode (6);
    selectByClick (21);
    editor->getPanel().findControl (21)->setChan (2);
    selectByClick (13);
    editor->getPanel().findControl (13)->setChan (3);
    editor->getPanel().findControl (13)->setValue (61);

    juce::StringArray results;
    answers.onMessage = [&results] (const juce::String&, const juce::String& text) { results.add (text); };
    editor->getCommand ("Send Data").triggerClick();
    pump();
    ASSERT_EQ (results, juce::StringArray ({ "Done!" }));
    ASSERT_EQ (keyboard->getMappings().size(), 1u);

    selectByClick (1);

    for (const int id : { 13, 2, 18, 20, 19, 21, 32, 33, 34, 35, 31, 9 })
    {
        ASSERT_TRUE (keyboard->play (id).has_value()) << id;
        EXPECT_TRUE (waitForSelection (id)) << "control " << id << ", selected " << selected();
        EXPECT_GT (editor->getPanel().activityOf (id), 0.0f) << id;
    }

    // What the boxes show is what a click shows: SOLO's edits.
    ASSERT_TRUE (keyboard->play (13).has_value());
    ASSERT_TRUE (waitForSelection (13));
    EXPECT_EQ (editor->getChannelBox().getText(), "3");

    // A sweep of the modulation wheel in one burst: the editor ends on it, with the latest value.
    selectByClick (1);

    for (int i = 0; i < 1000; ++i)
        keyboard->play (35, i % 128);

    EXPECT_TRUE (waitForSelection (35));
    pump (100);
    EXPECT_EQ (selected(), 35);
}

TEST_F (Follow, LetsGoOfTheKeyboardWhileTheUpgraderRunsAndListensAgainAfter)
{
    keyboard = std::make_unique<SimulatedKeyboard> (service, 135);
    makeEditor();
    ASSERT_TRUE (editor->getFollower().isListening());

    juce::StringArray listeningDuring;
    answers.onDialog = [&] (const juce::String& title)
    {
        listeningDuring.add (title + (editor->getFollower().isListening() ? ": listening" : ": not listening"));
    };

    editor->getCommand ("Firmware Upgrade").triggerClick();
    pump();
    EXPECT_EQ (listeningDuring, juce::StringArray ({ "Firmware Upgrade: not listening" }));
    EXPECT_TRUE (editor->getFollower().isListening());

    ASSERT_TRUE (keyboard->play (18).has_value());
    EXPECT_TRUE (waitForSelection (18));
}

TEST_F (Follow, TurnedOffNothingIsSelectedAndTheChoiceIsKept)
{
    keyboard = std::make_unique<SimulatedKeyboard> (service, 135);
    makeEditor();
    EXPECT_TRUE (editor->getFollowToggle().getToggleState());

    editor->getFollowToggle().triggerClick();
    pump();
    EXPECT_FALSE (workspace->followsKeyboard());
    EXPECT_FALSE (editor->getFollower().isListening());

    ASSERT_TRUE (keyboard->play (18).has_value());
    pump (200);
    EXPECT_EQ (selected(), 0);
    EXPECT_EQ (editor->getPanel().activityOf (18), 0.0f);

    // A new editor starts with following off.
    editor = nullptr;
    makeEditor();
    EXPECT_FALSE (editor->getFollowToggle().getToggleState());
    EXPECT_FALSE (editor->getFollower().isListening());

    // The choice survives a restart, and is the only thing the settings gain by it.
    Settings::makeOptions().getDefaultFile().deleteFile();
    {
        Zelmo before;
        before.setFollowsKeyboard (false);
    }
    EXPECT_TRUE (Settings::makeOptions().getDefaultFile().existsAsFile());
    {
        Zelmo after;
        after.restoreSettings();
        EXPECT_FALSE (after.followsKeyboard());
        after.setFollowsKeyboard (true);
    }
    Zelmo restarted;
    restarted.restoreSettings();
    EXPECT_TRUE (restarted.followsKeyboard());
}

TEST_F (Follow, AKeyboardThatArrivesLaterIsListenedTo)
{
    workspace->setCurrentOutputDevice (SimulatedKeyboard::modelName (135));
    makeEditor();
    EXPECT_FALSE (editor->getFollower().isListening());

    keyboard = std::make_unique<SimulatedKeyboard> (service, 135);

    for (int waited = 0; waited < 5000 * VASK_TEST_SLOWDOWN && ! editor->getFollower().isListening(); waited += 50)
        pump (50);

    ASSERT_TRUE (editor->getFollower().isListening());
    ASSERT_TRUE (keyboard->play (33).has_value());
    EXPECT_TRUE (waitForSelection (33));
}

// Unplugged and plugged back before anything looked at the lists: they read as before, but
// the input held listens to a port that is gone; the follower must take the new one.
TEST_F (Follow, AKeyboardPluggedBackBetweenTwoLooksIsListenedToAgain)
{
    keyboard = std::make_unique<SimulatedKeyboard> (service, 135);
    makeEditor();
    ASSERT_TRUE (editor->getFollower().isListening());

    keyboard->unplug();
    keyboard->plugIn();
    pump (100);

    ASSERT_TRUE (editor->getFollower().isListening());
    ASSERT_TRUE (keyboard->play (34).has_value());
    EXPECT_TRUE (waitForSelection (34));
}

// Whatever length the input gives a message, the queue keeps what it matches on: a message
// longer than a channel message, replaced in the queue by a later one of its kind, loses no
// memory and still selects its control (the sanitized build checks the memory).
TEST (FollowQueue, LongMessagesAreQueuedAsTheChannelMessageTheyStartWith)
{
    Zelmo workspace;
    workspace.neverSaveSettings();
    workspace.setCtMode (CtMode (1));

    KeyboardFollower follower (workspace);
    juce::Array<int> reported;
    int chosen = -1;
    follower.onControls = [&] (const juce::Array<int>& r, int toSelect) { reported = r; chosen = toSelect; };

    const juce::uint8 recLong[] = { 0x90, 95, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    const juce::uint8 sustainLong[] = { 0xB0, 64, 0x7F, 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    follower.receive (juce::MidiMessage (recLong, (int) sizeof (recLong)));
    follower.receive (juce::MidiMessage (sustainLong, (int) sizeof (sustainLong)));
    follower.receive (juce::MidiMessage (recLong, (int) sizeof (recLong)));
    follower.deliverPending();

    EXPECT_TRUE (reported.contains (32)) << "the sustain pedal";
    EXPECT_TRUE (reported.contains (9)) << "Rec";
    EXPECT_EQ (chosen, 9);
    writeFactoryTables();
}
