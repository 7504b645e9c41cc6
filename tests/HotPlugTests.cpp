/*
 * Checks how a running editor reacts when simulated MIDI keyboards appear, vanish or cannot be
 * reached. The fixture's tests plug keyboards into a shared service, pump the message loop so that
 * the editor can notice, then read its status, the Connect list and the message boxes that Send
 * Data raises. The last test builds its own editor on a service whose outputs refuse to open.
 */
#include <gtest/gtest.h>

#include "support/EditorFixture.h"

namespace
{
    /** A service whose outputs are listed but never open: another program holds them. */
    struct HeldService : public orvik::VirtualMidiService
    {
        std::unique_ptr<orvik::MidiOutputPort> openOutput (int) override    { return nullptr; }
    };

    // The dash is not ASCII, so the text goes through fromUTF8; it is appended to the port name
    // for the expected status.
    const juce::String disconnected = juce::String::fromUTF8 (" \u2014 disconnected");

    class HotPlug : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            // Each box is kept as "title: text", the form the expectations compare against.
            answers.onMessage = [this] (const juce::String& title, const juce::String& text) { boxes.add (title + ": " + text); };
        }

        void TearDown() override
        {
            // The editor goes first, while the keyboards still exist; the keyboards were built on
            // the fixture's service, so they go before the base teardown.
            editor = nullptr;
            keyboards.clear();
            EditorFixture::TearDown();
        }

        juce::String status()           { return editor->getConnectionStatus().getText(); }

        /** Pumps the message loop until the status shows the text; at most two seconds, the
            time within which a change must show. */
        bool statusBecomes (const juce::String& text)
        {
            // Counts requested pump time, not measured time: 200 turns of 10 ms at a slowdown of
            // 1. A status that already matches returns at once without pumping, so this proves a
            // change only if another text was showing before.
            for (int waited = 0; waited < 2000 * VASK_TEST_SLOWDOWN && status() != text; waited += 10)
                pump (10);

            return status() == text;
        }

        SimulatedKeyboard& plug (int pid)
        {
            // Held by pointer so that references handed out stay valid when the vector grows.
            // Unplugged keyboards stay in the list, in the order they were plugged.
            keyboards.push_back (std::make_unique<SimulatedKeyboard> (service, pid));
            return *keyboards.back();
        }

        juce::StringArray sendData()
        {
            // Cleared first, so the result holds only what this press raised. triggerClick posts
            // its click to the message loop, hence the pump before reading.
            boxes.clear();
            editor->getCommand ("Send Data").triggerClick();
            pump (50);
            return boxes;
        }

        juce::StringArray boxes;
        std::vector<std::unique_ptr<SimulatedKeyboard>> keyboards;
    };
}

TEST_F (HotPlug, AKeyboardPluggedInAfterTheStartIsChosenAndAnUnpluggedOneSaysSo)
{
    makeEditor();
    EXPECT_EQ (status(), "No keyboard connected");

    auto& keyboard = plug (136);
    ASSERT_TRUE (statusBecomes ("Tonvela 6S (HK III)")) << status();
    EXPECT_EQ (g_lastSelectedDevice, "Tonvela 6S (HK III)");
    EXPECT_EQ ((int) workspace->getPID(), 136);
    EXPECT_EQ (editor->getModelSelector().getText(), "Tonvela 6S (Harmek III)");
    EXPECT_EQ (sendData(), juce::StringArray ({ "Send Mapping: Done!" }));
    EXPECT_EQ (keyboard.getMappings().size(), 1u);

    keyboard.unplug();
    ASSERT_TRUE (statusBecomes ("Tonvela 6S (HK III)" + disconnected)) << status();
    EXPECT_EQ (sendData(), juce::StringArray ({ "Send Mapping: Tonvela 6S (HK III): device does not exist" }));

    // Back again: the editor listens and sends to it as before.
    keyboard.plugIn();
    ASSERT_TRUE (statusBecomes ("Tonvela 6S (HK III)")) << status();
    EXPECT_TRUE (editor->getFollower().isListening());
    EXPECT_EQ (sendData(), juce::StringArray ({ "Send Mapping: Done!" }));
}

TEST_F (HotPlug, WithSeveralKeyboardsTheChoiceIsKeptWhileItsPortExists)
{
    plug (135);
    makeEditor();
    ASSERT_EQ (status(), "Tonvela 5S (HK III)");

    plug (133);
    // A fixed wait, because the expected status is already showing and statusBecomes would return
    // before the editor had time to react.
    pump (200);
    EXPECT_EQ (status(), "Tonvela 5S (HK III)");
    EXPECT_EQ ((int) workspace->getPID(), 135);

    // The chosen one goes while two others are there: no guess between them.
    plug (137);
    // The list holds 135, 133, 137. Removing the front leaves two candidates, so the lost choice
    // stays; removing the back then leaves only 133, which is chosen.
    keyboards.front()->unplug();
    ASSERT_TRUE (statusBecomes ("Tonvela 5S (HK III)" + disconnected)) << status();
    EXPECT_EQ (g_lastSelectedDevice, "Tonvela 5S (HK III)");

    // One keyboard left: it is the one, as at the start.
    keyboards.back()->unplug();
    ASSERT_TRUE (statusBecomes ("Tonvela 3S (HK III)")) << status();
    EXPECT_EQ ((int) workspace->getPID(), 133);
}

TEST_F (HotPlug, TheConnectChooserFollowsKeyboardsWhileItIsOpen)
{
    plug (135);
    makeEditor();
    DeviceSelectComponent chooser (*workspace);
    ASSERT_EQ (chooser.getList().getNumItems(), 1);

    plug (137);
    pump (100);
    ASSERT_EQ (chooser.getList().getNumItems(), 2);
    EXPECT_EQ (chooser.getList().getText(), "Tonvela 5S (HK III)") << "the chosen entry stays chosen";

    keyboards.front()->unplug();
    pump (100);
    EXPECT_EQ (chooser.getList().getNumItems(), 1);
    EXPECT_EQ (chooser.getList().getItemText (0), "Tonvela 8S (HK III)");
}

// A MIDI service this user may not open lists nothing: the editor says why rather than that
// no keyboard is there, in its status, the Connect list and Send Data.
TEST_F (HotPlug, AServiceThatCannotBeOpenedIsSaidAsSuch)
{
    plug (135);
    // Set before the editor is built, with a keyboard already plugged in, so the problem has to
    // win over the "No keyboard connected" text.
    service.setServiceProblem ({ orvik::PortProblem::noAccess, "Permission denied" });
    makeEditor();

    EXPECT_EQ (status(), "MIDI not allowed: no access to /dev/snd/seq (audio group)");
    EXPECT_TRUE (editor->getConnectionStatus().getTooltip().contains ("\"audio\" group")) << editor->getConnectionStatus().getTooltip();

    DeviceSelectComponent chooser (*workspace);
    EXPECT_EQ (chooser.getList().getNumItems(), 0);
    EXPECT_EQ (chooser.getList().getTextWhenNoChoicesAvailable(), "MIDI not allowed: no access to /dev/snd/seq (audio group)");

    const auto said = sendData();
    ASSERT_EQ (said.size(), 1);
    EXPECT_TRUE (said[0].contains ("The MIDI service cannot be opened: this user may not use /dev/snd/seq")) << said[0];
    EXPECT_TRUE (keyboards.front()->getMappings().empty());

    // Access granted (the user logged in again): the keyboard is there.
    service.setServiceProblem ({});
    // The same editor recovers by itself, without being rebuilt.
    ASSERT_TRUE (statusBecomes ("Tonvela 5S (HK III)")) << status();
}

TEST (HotPlugPorts, APortThatDoesNotOpenIsSaidToBeInUse)
{
    EditorAnswers answers;
    juce::StringArray boxes;
    answers.onMessage = [&boxes] (const juce::String& title, const juce::String& text) { boxes.add (title + ": " + text); };

    HeldService held;
    // Declared before the workspace and editor, so it is destroyed after them and the held service
    // stays in use for their whole life.
    const orvik::MidiPorts::ScopedService usingHeld { held };
    SimulatedKeyboard keyboard (held, 134);
    Zelmo workspace;
    workspace.neverSaveSettings();
    workspace.setCurrentOutputDevice ({});
    ContentComponent editor (workspace);
    // The port is still listed, so it is chosen as usual; the refusal shows only when Send Data
    // tries to open it.
    ASSERT_EQ (editor.getConnectionStatus().getText(), "Tonvela 4S (HK III)");

    editor.getCommand ("Send Data").triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (boxes, juce::StringArray ({ "Send Mapping: Tonvela 4S (HK III): could not open device: it is in use by another program or cannot be opened" }));
    EXPECT_TRUE (keyboard.getArrivals().empty());
    writeFactoryTables();
    workspace.setCurrentOutputDevice ({});
}
