// What the editor shows, what Save File writes and what Send Data sends agree, for the keys,
// the pedals and wheels in every mode and for every control of User Defined, after any sequence
// of edits, mode switches, saves and loads, factory resets and restarts. Random sequences with
// fixed seeds drive the editor as a user would; after every step the transfer is decoded at the
// simulated keyboard and compared with the attribute boxes and with a saved file.

#include <gtest/gtest.h>

#include "ContentComponent.h"
#include "support/EditorAnswers.h"
#include <orvik_simulation/orvik_simulation.h>
#include "support/Workspaces.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    constexpr int userDefined = 6;
    constexpr int pedalOffsets[4] = { 5, 11, 17, 22 };   // where each pedal and wheel row starts on the wire

    /** One control's bytes on the wire: the keys record, a pedal row or a User Defined row. */
    Bytes wireOf (const Bytes& wire, int id)
    {
        if (id == 31)
            return Bytes (wire.begin(), wire.begin() + 5);

        const auto offset = id >= 32 ? pedalOffsets[mappCid2Aid (id)] : 27 + 5 * mappCid2Aid (id);
        return Bytes (wire.begin() + offset, wire.begin() + offset + 5);
    }

    int intOf (const juce::XmlElement& e, const char* name, int fallback)
    {
        return e.hasAttribute (name) ? e.getIntAttribute (name) : fallback;
    }

    /** The wire bytes a control in a mapping file stands for, as far as the file decides them. */
    juce::String fileDisagrees (const juce::XmlElement& control, const Bytes& row)
    {
        const auto id = control.getIntAttribute ("id");
        const auto channel = intOf (control, "chan", 1) - 1;

        if (id == 31)
        {
            const Bytes expected { (juce::uint8) ((row[0] & 0xF0) | channel), (juce::uint8) intOf (control, "octave", 8),
                                   (juce::uint8) (intOf (control, "transposition", 4) + 4), (juce::uint8) intOf (control, "curve", 0) };

            return Bytes (row.begin(), row.begin() + 4) == expected ? juce::String() : "the keys";
        }

        const auto code = Defa::getMstyForSel (CtType (control.getStringAttribute ("type")));

        if ((row[0] & 0x0F) != code || row[1] != code * 16 + channel || row[2] != intOf (control, "value", 0))
            return "control " + juce::String (id) + " (" + control.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                   + " on the wire as " + juce::String::toHexString (row.data(), (int) row.size()) + ")";

        if (id == 32 && row[3] != (intOf (control, "sustain", 0) != 0 ? 0x7F : 0x00))
            return "the sustain setting";

        if ((id == 18 || id == 20) && row[3] != (intOf (control, "clockwise", 0) != 0 ? 0x40 : 0x00))
            return "the direction of control " + juce::String (id);

        return {};
    }

    class Agreement : public WorkspaceTest
    {
    protected:
        void SetUp() override
        {
            WorkspaceTest::SetUp();
            usingService.emplace (service);
            folder.createDirectory();
            ownWorkspace = std::make_unique<Zelmo>();
            ownWorkspace->neverSaveSettings();
            ownWorkspace->setCurrentOutputDevice ({});
            workspace = ownWorkspace.get();
            answers.onMessage = [this] (const juce::String& title, const juce::String& text)
            {
                if (text != "Done!")
                    problems.add (title + ": " + text);
            };
            answers.onFile = [this] (bool) { return chosen; };
            editor = std::make_unique<ContentComponent> (*workspace);
        }

        void TearDown() override
        {
            editor = nullptr;
            workspace = nullptr;
            ownWorkspace = nullptr;
            usingService.reset();
            folder.deleteRecursively();
            WorkspaceTest::TearDown();
        }

        int mode()      { return (int) workspace->getCurrentCtMode(); }

        void command (const juce::String& text, const juce::File& file = {})
        {
            chosen = file;
            editor->buttonClicked (&editor->getCommand (text));
        }

        /** What the keyboard gets from Send Data. */
        Bytes send()
        {
            keyboard.clearRecords();
            command ("Send Data");
            const auto mappings = keyboard.getMappings();
            EXPECT_EQ (mappings.size(), 1u) << problems.joinIntoString ("\n");
            EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");

            if (mappings.empty())
                return Bytes (142);

            EXPECT_EQ (mappings[0].mode, mode() + 1);
            return mappings[0].bytes;
        }

        /** The controls the rule covers in the current mode. */
        std::vector<int> covered()
        {
            std::vector<int> ids { 31, 32, 33, 34, 35 };

            if (mode() == userDefined)
                for (int id = 1; id <= 23; ++id)
                    if (id != 22)
                        ids.push_back (id);

            return ids;
        }

        MappableButton& select (int id)
        {
            auto* control = editor->getPanel().findControl (id);
            EXPECT_NE (control, nullptr) << id;
            editor->buttonClicked (control);
            return *control;
        }

        /** What the attribute boxes show for a control, against its bytes on the wire. */
        juce::String boxesDisagree (int id, const Bytes& row)
        {
            select (id);
            auto& type = editor->getTypeBox();
            auto& channel = editor->getChannelBox();
            auto& value = editor->getValueBox();
            auto& option = editor->getOptionBox();

            if (id == 31)
            {
                const bool same = type.getSelectedItemIndex() == row[3] && channel.getSelectedItemIndex() == (row[0] & 0x0F)
                                   && value.getSelectedItemIndex() == row[1] - 4 && option.getSelectedItemIndex() == row[2] - 4;
                return same ? juce::String() : "the keys' boxes";
            }

            if (type.getSelectedItemIndex() != Defa::selForMsgType (row[0] & 0x0F))
                return "the type box of " + juce::String (id);

            if (channel.getSelectedItemIndex() != (row[1] & 0x0F))
                return "the channel box of " + juce::String (id);

            if (value.getSelectedItemIndex() < 0 || value.getMappedValue() != row[2])
                return "the value box of " + juce::String (id) + " (" + value.getText() + " for " + juce::String (row[2]) + ")";

            if (id == 32 && option.getSelectedItemIndex() != (row[3] == 0x7F ? 1 : 0))
                return "the sustain box";

            if ((id == 18 || id == 20) && option.getSelectedItemIndex() != (row[3] == 0x40 ? 1 : 0))
                return "the direction box of " + juce::String (id);

            return {};
        }

        /** The rule, checked three ways; the text says what disagreed, empty when all agree. */
        juce::String check()
        {
            const auto wire = send();
            const auto saved = folder.getChildFile ("check.vask");
            command ("Save File", saved);
            const auto file = juce::parseXML (saved);

            if (file == nullptr)
                return "no file was saved: " + problems.joinIntoString ("; ");

            // The User Defined rows go out in every mode: as the User Defined map has them.
            const auto userDefinedMap = mode() == userDefined ? std::make_unique<juce::XmlElement> (*file)
                                                              : workspace->getModes().getChildWithProperty (Tags::mode, CtMode (userDefined).getSlug()).createXml();

            for (const auto id : covered())
            {
                const auto row = wireOf (wire, id);

                if (auto text = boxesDisagree (id, row); text.isNotEmpty())
                    return "editor and keyboard: " + text;
            }

            auto* controls = file->getChildByName ("controls");

            for (int id = 31; id <= 35; ++id)
                if (auto* c = controls != nullptr ? controls->getChildByAttribute ("id", juce::String (id)) : nullptr)
                    if (auto text = fileDisagrees (*c, wireOf (wire, id)); text.isNotEmpty())
                        return "file and keyboard: " + text;

            if (auto* udControls = userDefinedMap != nullptr ? userDefinedMap->getChildByName ("controls") : nullptr)
                for (int id = 1; id <= 23; ++id)
                    if (auto* c = id != 22 ? udControls->getChildByAttribute ("id", juce::String (id)) : nullptr)
                        if (auto text = fileDisagrees (*c, wireOf (wire, id)); text.isNotEmpty())
                            return "User Defined map and keyboard: " + text;

            return {};
        }

        /** A user's edit: a box of a control the current mode lets them change, set to one of its items. */
        juce::String edit (juce::Random& random)
        {
            const auto ids = covered();
            const auto id = ids[(size_t) random.nextInt ((int) ids.size())];
            select (id);

            MapComboBox* boxes[] = { &editor->getTypeBox(), &editor->getChannelBox(), &editor->getValueBox(), &editor->getOptionBox() };
            auto* box = boxes[random.nextInt (4)];

            if (! box->isEnabled() || box->getNumItems() == 0)
                return "nothing";

            const auto item = random.nextInt (box->getNumItems());
            box->setSelectedItemIndex (item, juce::sendNotificationSync);
            return "control " + juce::String (id) + " item " + juce::String (item);
        }

        /** Quits and starts again: the settings are written as at shutdown, a new process starts
            from the factory tables, and the settings are restored. */
        void restart()
        {
            editor = nullptr;
            writeSettingsValue (workspace->getModes().toXmlString (juce::XmlElement::TextFormat().singleLine()));
            writeFactoryTables();
            workspace->restoreSettings();
            editor = std::make_unique<ContentComponent> (*workspace);
        }

        void runSequence (juce::int64 seed, int steps, const juce::Array<juce::File>& prepared)
        {
            juce::Random random (seed);
            juce::StringArray history;

            for (int step = 0; step < steps; ++step)
            {
                const auto dice = random.nextInt (100);
                juce::String what;

                if (dice < 50)
                {
                    what = "edit " + edit (random);
                }
                else if (dice < 65)
                {
                    const auto m = random.nextInt (11);
                    editor->getModeBox().setSelectedItemIndex (m, juce::sendNotificationSync);
                    what = "mode " + juce::String (m);
                }
                else if (dice < 75)
                {
                    const auto file = folder.getChildFile ("round-trip.vask");
                    command ("Save File", file);
                    command ("Load File", file);
                    what = "save and load";
                }
                else if (dice < 85 && ! prepared.isEmpty())
                {
                    const auto file = prepared[random.nextInt (prepared.size())];
                    command ("Load File", file);
                    what = "load " + file.getFileName();
                }
                else if (dice < 95)
                {
                    restart();
                    what = "restart";
                }
                else
                {
                    editor->keyPressed (juce::KeyPress ('R'));
                    what = "factory reset of the mode";
                }

                history.add (juce::String (step) + ": " + what + " (mode " + juce::String (mode()) + ")");
                const auto problem = check();

                ASSERT_TRUE (problem.isEmpty()) << "seed " << seed << ", " << problem << "\nafter:\n"
                                                << history.joinIntoString ("\n", juce::jmax (0, history.size() - 12));
            }
        }

        EditorAnswers answers;
        orvik::VirtualMidiService service;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
        SimulatedKeyboard keyboard { service, 135 };
        std::unique_ptr<Zelmo> ownWorkspace;
        Zelmo* workspace = nullptr;
        std::unique_ptr<ContentComponent> editor;
        juce::File chosen;
        juce::StringArray problems;
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-agreement", {}, false) };
    };
}

TEST_F (Agreement, EditorFilesAndKeyboardAgreeAfterAnySequence)
{
    ASSERT_TRUE (check().isEmpty()) << check();

    // A few files to load: the factory maps of some modes, and User Defined and Reason maps
    // edited by a user (made with the editor from another seed).
    juce::Array<juce::File> prepared;

    for (const auto m : { 1, 5, 6, 9 })
    {
        editor->getModeBox().setSelectedItemIndex (m, juce::sendNotificationSync);
        prepared.add (folder.getChildFile ("factory-" + juce::String (m) + ".vask"));
        command ("Save File", prepared.getLast());
    }

    for (const auto m : { 6, 9 })
    {
        editor->getModeBox().setSelectedItemIndex (m, juce::sendNotificationSync);
        juce::Random random (1000 + m);

        for (int i = 0; i < 40; ++i)
            edit (random);

        prepared.add (folder.getChildFile ("edited-" + juce::String (m) + ".vask"));
        command ("Save File", prepared.getLast());
    }

    for (const auto seed : { 1, 2 })
        runSequence (seed, 150, prepared);

    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
}

TEST_F (Agreement, TheScenarioOfAnEditInUserDefinedAndTheKeysAcrossARestart)
{
    // In User Defined: Play sends CC on channel 5 with value 64; the keys take Curve 4,
    // octave +2 and transposition -1.
    editor->getModeBox().setSelectedItemIndex (userDefined, juce::sendNotificationSync);
    constexpr int play = 8;
    select (play);
    ASSERT_EQ (editor->getTypeBox().getItemText (1), "2) CC");
    editor->getTypeBox().setSelectedItemIndex (1, juce::sendNotificationSync);
    editor->getChannelBox().setSelectedItemIndex (4, juce::sendNotificationSync);
    editor->getValueBox().setSelectedItemIndex (editor->getValueBox().get_values().indexOf (64), juce::sendNotificationSync);
    select (31);
    editor->getTypeBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    editor->getValueBox().setSelectedItemIndex (6, juce::sendNotificationSync);
    editor->getOptionBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    const auto before = send();

    restart();

    EXPECT_EQ (mode(), userDefined);
    EXPECT_EQ (send(), before);
    select (play);
    EXPECT_EQ (editor->getChannelBox().getSelectedItemIndex(), 4);
    EXPECT_EQ (editor->getValueBox().getMappedValue(), 64);
    select (31);
    EXPECT_EQ (editor->getTypeBox().getText(), editor->getTypeBox().getItemText (3));
    EXPECT_EQ (editor->getValueBox().getSelectedItemIndex(), 6);
    EXPECT_EQ (editor->getOptionBox().getSelectedItemIndex(), 3);
    EXPECT_TRUE (check().isEmpty()) << check();
}
