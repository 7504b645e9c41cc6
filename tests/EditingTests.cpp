// Editing a map as a musician does every day: undo and redo of every kind of change, copy and
// paste, several controls at once, numbers in series, what changed and what was not sent, the
// question before a map goes to another model, typing into the lists, the save chooser's name.

#include <gtest/gtest.h>

#include "support/EditorFixture.h"
#include "support/Hex.h"
#include "LibraryComponent.h"
#include "KeyboardBackup.h"

namespace
{
    const juce::String arrow = juce::String::fromUTF8 (" \u2192 ");

    class Editing : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            keyboard = std::make_unique<SimulatedKeyboard> (service, 135);
            makeEditor();
            answers.onMessage = [this] (const juce::String& title, const juce::String& text) { messages.add (title + ": " + text); };
        }

        void TearDown() override
        {
            editor = nullptr;
            keyboard = nullptr;
            EditorFixture::TearDown();
        }

        void setMode (int mode)     { editor->getModeBox().setSelectedItemIndex (mode, juce::sendNotificationSync); }

        void click (int id, juce::ModifierKeys mods = {})
        {
            auto* control = editor->getPanel().findControl (id);
            ASSERT_NE (control, nullptr);
            juce::ModifierKeys::currentModifiers = mods;
            editor->buttonClicked (control);
            juce::ModifierKeys::currentModifiers = {};
        }

        void press (juce::juce_wchar letter, juce::ModifierKeys mods = juce::ModifierKeys::commandModifier)
        {
            editor->keyPressed (juce::KeyPress ((int) letter, mods, letter));
        }

        juce::String status()       { return editor->getStatusLine().getText(); }

        int chanOf (int id)         { return (int) workspace->getCurrentMap().getControlById (id)[Tags::chan]; }
        int valueOf (int id)        { return (int) workspace->getCurrentMap().getControlById (id)[Tags::value]; }
        const juce::uint8* udRow (int id)     { return workspace->tables().userDefinedRow (id); }

        /** What the keyboard takes when the map is sent now. */
        std::vector<juce::uint8> sent()
        {
            workspace->setCurrentOutputDevice (keyboard->portName());
            EXPECT_TRUE (workspace->sendCurrentMapping().wasOk());
            return keyboard->getMappings().empty() ? std::vector<juce::uint8>() : keyboard->getMappings().back().bytes;
        }

        std::unique_ptr<SimulatedKeyboard> keyboard;
        juce::StringArray messages;
    };
}

TEST_F (Editing, EveryKindOfChangeIsOneStepBackAndForth)
{
    setMode (6);

    // A box: Play's channel, back and forth, with the words of each step.
    click (8);
    editor->getChannelBox().setSelectedId (5, juce::sendNotificationSync);
    EXPECT_EQ (chanOf (8), 5);
    EXPECT_EQ (udRow (8)[1] & 0x0F, 4);
    press ('z');
    EXPECT_EQ (chanOf (8), 1);
    EXPECT_EQ (udRow (8)[1] & 0x0F, 0);
    EXPECT_EQ (status(), "Undone: Play, Channel 5" + arrow + "1");
    EXPECT_EQ (editor->getChannelBox().getSelectedItemIndex(), 0);
    press ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (chanOf (8), 5);
    EXPECT_EQ (status(), "Redone: Play, Channel 1" + arrow + "5");
    press ('z');
    press ('y');
    EXPECT_EQ (chanOf (8), 5);

    // Across a mode switch: undo goes back to the mode and the control of the change, and what
    // the keyboard takes then is what the screen shows.
    setMode (1);
    click (32);
    press ('z');
    EXPECT_EQ (editor->getModeBox().getSelectedItemIndex(), 6);
    EXPECT_EQ ((int) workspace->getCurrentCtMode(), 6);
    EXPECT_EQ (editor->findSelectedControl()->getCid(), 8);
    EXPECT_EQ (editor->getChannelBox().getSelectedItemIndex(), 0);
    const auto bytes = sent();
    ASSERT_EQ (bytes.size(), 142u);
    EXPECT_EQ (bytes, workspace->tables().bytesToSend());
    EXPECT_EQ (bytes[(size_t) (5 + 6 + 6 + 5 + 5 + 7 * 5 + 1)] & 0x0F, 0);    // Play's row: channel 1 again

    // R is at once, says how to come back, and is one step.
    press ('y');
    click (31);
    editor->getTypeBox().setSelectedId (4, juce::sendNotificationSync);      // the keys' curve 4
    editor->keyPressed (juce::KeyPress ('r'));
    EXPECT_EQ (chanOf (8), 1);
    EXPECT_EQ (workspace->tables().piano[3], 0);
    EXPECT_TRUE (status().contains ("Ctrl+Z")) << status();
    press ('z');
    EXPECT_EQ (chanOf (8), 5);
    EXPECT_EQ (workspace->tables().piano[3], 3);
    EXPECT_EQ (udRow (8)[1] & 0x0F, 4);

    // A load is one step too: undone, the map before it is back.
    juce::MemoryBlock other;
    workspace->resetCurrentMap();
    ASSERT_TRUE (workspace->currentMappingBytes (other).wasOk());
    press ('z');
    ASSERT_TRUE (workspace->openMapping (other).wasOk());
    EXPECT_EQ (chanOf (8), 1);
    press ('z');
    EXPECT_EQ (chanOf (8), 5);
    EXPECT_TRUE (status().startsWith ("Undone: the load of")) << status();

    // Without the keyboard: the Undo and Redo buttons say what they would do.
    EXPECT_TRUE (editor->getCommand ("Redo").isEnabled());
    EXPECT_TRUE (editor->getCommand ("Redo").getTooltip().contains ("load")) << editor->getCommand ("Redo").getTooltip();
    editor->getCommand ("Redo").triggerClick();
    pump();
    EXPECT_EQ (chanOf (8), 1);
}

TEST_F (Editing, CopyPasteSelectionsSeriesAndMaps)
{
    setMode (6);
    click (8);
    editor->getChannelBox().setSelectedId (3, juce::sendNotificationSync);
    editor->getValueBox().setSelectedItemIndex (40, juce::sendNotificationSync);

    // Play's settings onto Rec: one step.
    press ('c');
    click (9);
    press ('v');
    EXPECT_EQ (chanOf (9), 3);
    EXPECT_EQ (valueOf (9), 40);
    EXPECT_EQ (udRow (9)[2], 40);
    EXPECT_TRUE (status().startsWith ("Pasted the settings of Play into Rec")) << status();
    press ('z');
    EXPECT_EQ (chanOf (9), 1);

    // A control that cannot take them is refused with the reason, and nothing changes.
    const auto keysBefore = workspace->getCurrentMap().getControlById (31).createCopy();
    click (31);
    press ('v');
    EXPECT_TRUE (status().startsWith ("Keys cannot take the settings of Play: ")) << status();
    EXPECT_TRUE (workspace->getCurrentMap().getControlById (31).isEquivalentTo (keysBefore));

    // Three buttons selected take a box's choice together, in one step.
    click (1);
    click (2, juce::ModifierKeys::shiftModifier);
    click (3, juce::ModifierKeys::commandModifier);
    EXPECT_EQ (editor->selectedIds(), juce::Array<int> ({ 1, 2, 3 }));
    editor->getChannelBox().setSelectedId (7, juce::sendNotificationSync);
    EXPECT_EQ (juce::Array<int> ({ chanOf (1), chanOf (2), chanOf (3) }), juce::Array<int> ({ 7, 7, 7 }));
    press ('z');
    EXPECT_EQ (juce::Array<int> ({ chanOf (1), chanOf (2), chanOf (3) }), juce::Array<int> ({ 1, 1, 1 }));

    // Numbered in series from the first, in panel order: one step.
    workspace->apply ({ 1, Tags::value, 50 });
    press ('n', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (juce::Array<int> ({ valueOf (1), valueOf (2), valueOf (3) }), juce::Array<int> ({ 50, 51, 52 }));
    EXPECT_EQ (juce::Array<int> ({ udRow (1)[2], udRow (2)[2], udRow (3)[2] }), juce::Array<int> ({ 50, 51, 52 }));
    press ('z');
    EXPECT_EQ (valueOf (2), 0x4A);

    // One control back to factory alone; then User Defined from Cubase's map: each one step.
    click (8);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_EQ (chanOf (8), 1);
    EXPECT_EQ (valueOf (8), 0x5E);
    press ('z');
    EXPECT_EQ (chanOf (8), 3);
    editor->getEditing().copyMapFrom (CtMode (CtMode::cubase));
    EXPECT_EQ (chanOf (8), 1);
    EXPECT_EQ (valueOf (8), 0x5E);
    EXPECT_EQ (udRow (8)[2], 0x5E);
    press ('z');
    EXPECT_EQ (chanOf (8), 3);
    EXPECT_EQ (udRow (8)[2], 40);
}

TEST_F (Editing, MarksWhatChangedAndWhatWasNotSent)
{
    EXPECT_TRUE (editor->getPanel().getChanged().isEmpty());
    EXPECT_FALSE (editor->getCommand ("Send Data").isMarked());

    click (32);
    editor->getChannelBox().setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (editor->getPanel().getChanged(), juce::Array<int> ({ 32 }));
    EXPECT_TRUE (editor->getCommand ("Send Data").isMarked());

    editor->getCommand ("Send Data").triggerClick();
    pump();
    EXPECT_FALSE (editor->getCommand ("Send Data").isMarked());
    EXPECT_EQ (editor->getPanel().getChanged(), juce::Array<int> ({ 32 }));

    editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (editor->getPanel().getChanged().isEmpty());
    EXPECT_TRUE (editor->getCommand ("Send Data").isMarked());
}

TEST_F (Editing, AMapForAnotherModelIsSentOnlyWhenTheUserSaysSo)
{
    // A 5S is connected; the 8S is chosen at the top right.
    editor->getModelSelector().setSelectedItemIndex (4, juce::sendNotificationSync);
    juce::StringArray questions;
    bool answer = false;
    answers.onQuestion = [&] (const juce::String&, const juce::String& text) { questions.add (text); return answer; };

    editor->getCommand ("Send Data").triggerClick();
    pump();
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("Tonvela 5S (Harmek III)") && questions[0].contains ("Tonvela 8S (Harmek III)")) << questions[0];
    EXPECT_TRUE (keyboard->getMappings().empty());
    EXPECT_FALSE (messages.joinIntoString ("\n").contains ("Done!"));

    answer = true;
    editor->getCommand ("Send Data").triggerClick();
    pump();
    ASSERT_EQ (keyboard->getMappings().size(), 1u);
    EXPECT_EQ (keyboard->getMappings().back().product, 137);

    // The right model is not asked about.
    editor->getModelSelector().setSelectedItemIndex (2, juce::sendNotificationSync);
    editor->getCommand ("Send Data").triggerClick();
    pump();
    EXPECT_EQ (questions.size(), 2);
    EXPECT_EQ (keyboard->getMappings().size(), 2u);
}

TEST_F (Editing, TypingIntoAListGoesToTheItem)
{
    auto& modes = editor->getModeBox();
    modes.keyPressed (juce::KeyPress ('u', {}, 'u'));
    EXPECT_EQ (modes.getSelectedItemIndex(), 6);
    EXPECT_EQ ((int) workspace->getCurrentCtMode(), 6);
    modes.keyPressed (juce::KeyPress ('1', {}, '1'));
    modes.keyPressed (juce::KeyPress ('0', {}, '0'));
    EXPECT_EQ (modes.getText(), "10) Reason (MCP)");

    // The 128 names of a value box, by number or by name.
    setMode (6);
    click (8);
    auto& values = editor->getValueBox();
    for (const auto c : juce::String ("64"))
        values.keyPressed (juce::KeyPress ((int) c, {}, c));
    EXPECT_EQ (valueOf (8), 64);
    EXPECT_TRUE (values.getText().startsWith ("64)")) << values.getText();
}

TEST_F (Editing, TheSaveChooserProposesTheModesNameAndOpensAgainAfterAFailure)
{
    const auto folder = juce::File::createTempFile ("");
    ASSERT_TRUE (folder.createDirectory());
    int asked = 0;
    answers.onFile = [&] (bool) { return ++asked == 1 ? folder : folder.getChildFile ("mine.vask"); };

    editor->getCommand ("Save File").triggerClick();
    pump();
    ASSERT_EQ (answers.proposedFiles.size(), 2);
    EXPECT_TRUE (answers.proposedFiles[0].endsWith ("/Cubase.vask")) << answers.proposedFiles[0];
    EXPECT_EQ (answers.proposedFiles[1], folder.getFullPathName());      // again where it was
    EXPECT_TRUE (messages[0].startsWith ("Save Mapping: Failed to write mapping file: ")) << messages[0];
    EXPECT_TRUE (folder.getChildFile ("mine.vask").existsAsFile());
    folder.deleteRecursively();
}

TEST_F (Editing, ALibraryMapAndABackupAreStepsOfTheHistory)
{
    setMode (6);
    click (8);
    editor->getChannelBox().setSelectedId (9, juce::sendNotificationSync);

    // Every mode and the model in one file, and back: one step, undone as one.
    const auto folder = juce::File::createTempFile ("");
    ASSERT_TRUE (folder.createDirectory());
    const auto backup = folder.getChildFile ("all.tonsel-backup");
    answers.onFile = [&] (bool) { return backup; };
    editor->getCommands().saveBackup();
    ASSERT_TRUE (backup.existsAsFile()) << messages.joinIntoString ("\n");

    workspace->resetCurrentMap();
    editor->getModelSelector().setSelectedItemIndex (0, juce::sendNotificationSync);
    editor->getCommands().restoreBackup (backup);
    EXPECT_EQ (chanOf (8), 9);
    EXPECT_EQ ((int) workspace->getPID(), 135);
    EXPECT_EQ (udRow (8)[1] & 0x0F, 8);
    press ('z');
    EXPECT_EQ (chanOf (8), 1);
    press ('y');
    EXPECT_EQ (chanOf (8), 9);

    // A damaged backup changes nothing and says why.
    const auto damaged = folder.getChildFile ("damaged.tonsel-backup");
    ASSERT_TRUE (damaged.replaceWithText ("<tonsel-backup version=\"1\" pid=\"135\"><map mode=\"Cubase\"><controls>"));
    const auto before = workspace->getModes().createCopy();
    editor->getCommands().restoreBackup (damaged);
    EXPECT_TRUE (workspace->getModes().isEquivalentTo (before));
    EXPECT_TRUE (messages.joinIntoString ("\n").contains ("Nothing was changed.")) << messages.joinIntoString ("\n");

    // The library: the current map kept under a name, Cubase's factory map applied from it, undone.
    answers.onDialogShown = [&] (const juce::String& title, juce::Component* content)
    {
        auto* dialog = dynamic_cast<LibraryComponent*> (content);
        ASSERT_NE (dialog, nullptr) << title;
        ASSERT_TRUE (dialog->choose ("User Defined (MCP)", true));
        dialog->apply();
    };
    press ('l');
    EXPECT_EQ (chanOf (8), 1);
    EXPECT_EQ (valueOf (8), 0x5E);
    EXPECT_TRUE (status().startsWith ("Applied")) << status();
    press ('z');
    EXPECT_EQ (chanOf (8), 9);
    folder.deleteRecursively();
}
