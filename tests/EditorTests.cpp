// The editor off the desktop: driven through its components' own API with the message loop pumped.

#include <gtest/gtest.h>

#include "BinaryData.h"
#include "Panel.h"
#include "support/EditorFixture.h"
#include "support/Hex.h"
#include "support/TextFits.h"

namespace
{
    // One dialog the editor showed. SetUp appends them in the order shown, so messages[1] is the
    // second dialog of a test, and tests compare it with answers.kinds at the same index.
    struct Message { juce::String title, text; };

    // The fixture leaves the making of the editor to the test. Some tests first present a
    // keyboard, add a table row or build a workspace of their own, because the editor picks its
    // model and fills its lists when it is made. A test that calls makeEditor too early would not
    // see those changes at start.
    class Editor : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            // The base set-up has to come first, since the lines after it use the workspace and
            // the dialog answers. The current map is then put in mode 1 and reset, so expectations
            // such as "mode box at index 1" hold whatever an earlier test left behind.
            EditorFixture::SetUp();
            workspace->setCtMode (CtMode (1));
            workspace->getCurrentMap().reset();
            // Dialogs are recorded instead of shown, so a test never waits for a user. A yes-or-no
            // question can arrive here as well: the replace question of a save is counted among
            // the messages.
            answers.onMessage = [this] (const juce::String& t, const juce::String& m) { messages.push_back ({ t, m }); };
        }


        // Chooses a control the way a click does. The id must be one the panel has, because the
        // pointer is used right after the check, and the control must be enabled, since a disabled
        // button ignores a triggered click and the last check then fails.
        MappableButton& select (int id)
        {
            auto* control = editor->getPanel().findControl (id);
            EXPECT_NE (control, nullptr);
            control->triggerClick();
            // A triggered click is only posted to the message queue. Without pumping, the
            // selection would still be the old one on the next line.
            pump();
            EXPECT_EQ (editor->findSelectedControl(), control);
            return *control;
        }

        // Takes the zero-based mode, which is also the item index: mode 6 is the item numbered 7.
        // The synchronous notification runs the editor's handler before this returns, so callers
        // can look at the result without pumping.
        void setMode (int mode)
        {
            editor->getModeBox().setSelectedItemIndex (mode, juce::sendNotificationSync);
        }

        // Returns the texts in list order, so that two lists can be compared in one expectation
        // that prints both when they differ.
        static juce::StringArray itemsOf (juce::ComboBox& box)
        {
            juce::StringArray items;

            for (int i = 0; i < box.getNumItems(); ++i)
                items.add (box.getItemText (i));

            return items;
        }

        std::vector<Message> messages;
    };
}

TEST_F (Editor, AKeyboardModelIsOneRowOfItsTable)
{
    // A model that is not made: one row added, and every place that knows the models has it.
    auto& table = orvik::KeyboardModels::table();
    // Copied before the row is added, because this is what the table is put back to. The table is
    // shared by the whole test program, so a row left in it would change the counts other tests
    // expect. PutBack restores it in its destructor, which also runs when an ASSERT leaves the
    // test early.
    const auto models = table;
    // The row gives the product number, the short name, the full name and the name of the picture,
    // and the checks below find these four again in different places. Adding to the vector may
    // move its rows, so no pointer to a row may be kept across this line.
    table.push_back ({ 139, "7S", "Tonvela 7S (Harmek III)", "kbd6_png", 73 });
    struct PutBack { std::vector<orvik::KeyboardModel>& table; const std::vector<orvik::KeyboardModel> models;
                     ~PutBack() { table = models; } } putBack { table, models };

    // The simulator presents it, the registry and the editor's port rules know it.
    SimulatedKeyboard keyboard (service, 139);
    EXPECT_EQ (keyboard.portName(), "Tonvela 7S (HK III)");
    // The name differs from the port name in case and in its ending, so recognition cannot rest on
    // an exact match.
    EXPECT_EQ ((int) orvik::Product::pidFromDeviceName ("TONVELA 7S VST"), 139);
    EXPECT_EQ (orvik::Product::getName ((orvik::Product::PID) 139), "Tonvela 7S (Harmek III)");
    EXPECT_EQ (DeviceSelectHelper::getKeyboardNames(), juce::StringArray ("Tonvela 7S (HK III)"));

    // The tool's --model and --simulate take it and say so.
    EXPECT_EQ (pidOfModel ("7s"), 139);
    // The text follows the order of the table, with "or" before the last name; the new row
    // therefore comes after 8S although its number is smaller.
    EXPECT_EQ (orvik::KeyboardModels::shortNamesText(), "3S, 4S, 5S, 6S, 8S or 7S");

    // The editor lists it, picks it when it is the keyboard connected and shows its picture.
    makeEditor();
    // Five models plus the added one. The new row is last, so its index is 5 and its item id is 6.
    EXPECT_EQ (editor->getModelSelector().getNumItems(), 6);
    EXPECT_EQ (editor->getModelSelector().getItemText (5), "Tonvela 7S (Harmek III)");
    EXPECT_EQ (editor->getModelSelector().getSelectedItemIndex(), 5);
    EXPECT_EQ ((int) workspace->getPID(), 139);
    // Comparing two JUCE images asks whether they share the same pixel data, not whether they look
    // alike. The image cache hands out the same data for the same embedded picture, so equality
    // here means exactly that picture was chosen.
    EXPECT_TRUE (editor->getPanel().getKeyboardPicture().getImage()
                 == juce::ImageCache::getFromMemory (BinaryData::kbd6_png, BinaryData::kbd6_pngSize));
    // Another model is chosen first because a combo box sends no notification when the selected id
    // is set again. Without this step the next line would prove nothing about choosing id 6.
    editor->getModelSelector().setSelectedId (1, juce::sendNotificationSync);
    editor->getModelSelector().setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ ((int) workspace->getPID(), 139);
}

TEST_F (Editor, AModeIsOneRowOfItsTable)
{
    // A twelfth mode: one row (with Logic's names and rows), and every place that knows the
    // modes has it.
    auto& table = modeTable();
    // The same arrangement as for the models: a copy from before the change, and a destructor that
    // puts it back however the test ends.
    const auto modes = table;
    table.push_back ({ "Cakewalk", "Cakewalk (MCP)", 0, false, logicNotes, nullptr, lg });
    struct PutBack { std::vector<ModeRow>& table; const std::vector<ModeRow> modes;
                     ~PutBack() { table = modes; } } putBack { table, modes };

    // The vocabulary and the tool's --mode and export take it by number, slug and name.
    EXPECT_EQ (CtMode::count(), 12);
    EXPECT_EQ ((int) CtMode ("Cakewalk"), 11);
    EXPECT_EQ (CtMode (11).getSlug(), "Cakewalk");
    for (const auto* text : { "11", "cakewalk", "Cakewalk (MCP)" })
        EXPECT_EQ (modeOf (text), 11) << text;
    EXPECT_EQ (modeOf ("12"), -1);
    EXPECT_EQ (modeNumbers(), "0 to 11");
    EXPECT_EQ (modeNames()[11], "Cakewalk");

    // The editor lists it; chosen, its map shows Logic's names and is sent with mode number 12,
    // which the simulated keyboard takes and plays back.
    // A workspace made now builds its factory map.
    SimulatedKeyboard keyboard (service, 136);
    // The fixture's workspace was made before the row was added and so has no map for mode 11.
    // Assigning here destroys whatever ownWorkspace held, so the plain pointer has to be set again
    // before anything uses it, and before the editor is made.
    ownWorkspace = std::make_unique<Zelmo>();
    ownWorkspace->neverSaveSettings();
    workspace = ownWorkspace.get();
    makeEditor();
    EXPECT_EQ (editor->getModeBox().getNumItems(), 12);
    EXPECT_EQ (editor->getModeBox().getItemText (11), "12) Cakewalk (MCP)");
    EXPECT_EQ (workspace->getModes().getNumChildren(), 12);
    // Three numberings meet here: index 11 in the box, mode 11 in the workspace, and 12 in the
    // item text and in what the keyboard receives.
    editor->getModeBox().setSelectedItemIndex (11, juce::sendNotificationSync);
    EXPECT_EQ ((int) workspace->getCurrentCtMode(), 11);
    EXPECT_STREQ (Defa::getName (11, CtKind::button, 0x5B), logicNotes[0x5B]);

    workspace->setCurrentOutputDevice (keyboard.portName());
    ASSERT_TRUE (workspace->sendCurrentMapping().wasOk());
    // This has to be an ASSERT: if nothing had arrived, taking the last mapping of an empty list
    // below would be undefined.
    ASSERT_EQ (keyboard.getMappings().size(), 1u);
    EXPECT_EQ (keyboard.getMappings().back().mode, 12);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");
    EXPECT_TRUE (keyboard.play (1).has_value());
}

TEST_F (Editor, AControlAttributeIsOneSlotOfItsRowAndOneEncoding)
{
    // A setting that is not made: the expression pedal turned round, in its option box, kept in
    // the map as "reverse" and sent as its row's setting bytes swapped. The attribute's row and
    // its encoding are all that is added.
    static const Attribute reverse {
        juce::Identifier ("reverse"), 0, 1, 0, "Reverse",
        [] (const AttributeContext&, juce::StringArray& items, juce::Array<int>&) { items.addArray ({ "Off", "On" }); },
        [] (const AttributeContext& c) { return (int) c.control.getProperty ("reverse", 0); },
        [] (juce::uint8* row, int on) { row[3] = on != 0 ? 0x7F : 0x00; row[4] = on != 0 ? 0x00 : 0x7F; } };

    auto& table = Controls::table();
    // Taken while the table is still as shipped. The change below is made inside an existing row,
    // so the whole table is copied and put back, not just shortened by one.
    const auto rows = table;
    struct PutBack { std::vector<ControlRow>& table; const std::vector<ControlRow> rows;
                     ~PutBack() { table = rows; } } putBack { table, rows };
    auto expression = std::find_if (table.begin(), table.end(), [] (const ControlRow& r) { return r.id == 33; });
    // The row is about to be written through this iterator, so a table without control 33 has to
    // end the test here. The table is still restored, because putBack already exists.
    ASSERT_NE (expression, table.end());
    // The row keeps the address of the attribute, which is why the attribute is a static object:
    // it has to outlive the places that still hold the row. The change comes before the editor is
    // made so that the boxes offer the new setting from the start.
    expression->boxes[AttributeBoxes::optionBox] = { &reverse, true, Editable::always };

    SimulatedKeyboard keyboard (service, 135);
    makeEditor();

    // The boxes offer it and take a choice of it.
    select (33);
    EXPECT_EQ (editor->getCaption (4).getText(), "Reverse");
    EXPECT_TRUE (editor->getOptionBox().isEnabled());
    EXPECT_EQ (itemsOf (editor->getOptionBox()), juce::StringArray ({ "Off", "On" }));
    EXPECT_EQ (editor->getOptionBox().getSelectedItemIndex(), 0);
    // Item ids start at 1, so id 2 is index 1, "On". The attribute stores that index, and the map
    // below holds 1.
    editor->getOptionBox().setSelectedId (2, juce::sendNotificationSync);

    // The map and the live tables have it; the tool's show says it.
    EXPECT_EQ ((int) workspace->getCurrentMap().getControlById (33)["reverse"], 1);
    // The attribute writes bytes 3 and 4 of the pedal's row: 00 7F when off, 7F 00 when on.
    // Reading two bytes from offset 3 shows the pair in the order in which it is sent.
    EXPECT_EQ (bytesAt (workspace->tables().pedalRow (33) + 3, 2), hexBytes ("7F 00"));
    juce::String line;
    for (const auto& shown : AttributeBoxes::describeMap (*workspace))
        if (shown.startsWith ("33  Expr"))
            line = shown;
    EXPECT_TRUE (line.contains ("Reverse: On")) << line;

    // A saved file holds it, and loads back into the bytes; a number out of its range is brought into it.
    juce::MemoryBlock saved;
    ASSERT_TRUE (workspace->currentMappingBytes (saved).wasOk());
    EXPECT_TRUE (saved.toString().contains ("reverse=\"1\"")) << saved.toString();
    // The reset between saving and loading matters. It brings the bytes back to 00 7F, so the 7F
    // 00 found after the load can only have come from the file.
    workspace->resetCurrentMap();
    EXPECT_EQ (bytesAt (workspace->tables().pedalRow (33) + 3, 2), hexBytes ("00 7F"));
    ASSERT_TRUE (workspace->openMapping (saved).wasOk());
    EXPECT_EQ (bytesAt (workspace->tables().pedalRow (33) + 3, 2), hexBytes ("7F 00"));
    // The saved text is edited so that the file differs in one number alone. The load still
    // succeeds: 5 becomes 1, the nearest value the attribute allows, and control 33 is listed as
    // one that was brought into range.
    auto outOfRange = saved.toString().replace ("reverse=\"1\"", "reverse=\"5\"");
    ASSERT_TRUE (workspace->openMapping (juce::MemoryBlock (outOfRange.toRawUTF8(), outOfRange.getNumBytesAsUTF8())).wasOk());
    EXPECT_EQ (workspace->controlsBroughtIntoRange(), juce::Array<int> ({ 33 }));
    EXPECT_EQ ((int) workspace->getCurrentMap().getControlById (33)["reverse"], 1);

    // What is sent carries it: the expression pedal's row follows the keys' five bytes and the sustain pedal's six.
    workspace->setCurrentOutputDevice (keyboard.portName());
    ASSERT_TRUE (workspace->sendCurrentMapping().wasOk());
    ASSERT_EQ (keyboard.getMappings().size(), 1u);
    const auto sent = keyboard.getMappings().back().bytes;
    ASSERT_EQ (sent.size(), 142u);
    // The keys take 5 bytes and the sustain pedal 6, so the expression row starts at 11. Its bytes
    // 3 and 4 are then 14 and 15 of what was sent, and the end of the range, 16, is not included.
    EXPECT_EQ (std::vector<juce::uint8> (sent.begin() + 14, sent.begin() + 16), hexBytes ("7F 00"));
}

TEST_F (Editor, PicksTheKeyboardAtStartAndMovesModelAndProductTogether)
{
    // Presented before the editor exists, because the point is what the editor picks while it is
    // being made.
    SimulatedKeyboard keyboard (service, 137);
    makeEditor();

    EXPECT_EQ (editor->getWidth(), 979);
    EXPECT_EQ (editor->getHeight(), 473);
    EXPECT_EQ (g_lastSelectedDevice, "Tonvela 8S (HK III)");
    EXPECT_EQ ((int) workspace->getPID(), 137);
    EXPECT_EQ (editor->getModelSelector().getSelectedItemIndex(), 4);
    EXPECT_EQ (editor->getModelSelector().getNumItems(), 5);
    EXPECT_EQ (editor->getModelSelector().getItemText (2), "Tonvela 5S (Harmek III)");

    // Id 2 is index 1, the second model. The product number moves from 137 to 134 and the picture
    // follows in the same step, without pumping.
    editor->getModelSelector().setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ ((int) workspace->getPID(), 134);
    EXPECT_TRUE (editor->getPanel().getKeyboardPicture().getImage()
                 == juce::ImageCache::getFromMemory (BinaryData::kbd4_png, BinaryData::kbd4_pngSize));

    EXPECT_EQ (itemsOf (editor->getModeBox()).size(), 11);
    EXPECT_EQ (editor->getModeBox().getItemText (0), "1) Nuendo (MCP)");
    EXPECT_EQ (editor->getModeBox().getItemText (10), "11) Bitwig (MCP)");
    // The mode comes from the workspace as SetUp left it, not from the first item of the list.
    EXPECT_EQ (editor->getModeBox().getSelectedItemIndex(), 1);

    // The editor's layout at its fixed size of 979 by 473.
    EXPECT_EQ (editor->getModelSelector().getBounds(), juce::Rectangle<int> (742, 16, 210, 22));
    EXPECT_EQ (editor->getModeBox().getBounds(), juce::Rectangle<int> (45, 408, 200, 22));
    EXPECT_EQ (editor->getTypeBox().getBounds(), juce::Rectangle<int> (275, 408, 110, 22));
    EXPECT_EQ (editor->getChannelBox().getBounds(), juce::Rectangle<int> (415, 408, 110, 22));
    EXPECT_EQ (editor->getValueBox().getBounds(), juce::Rectangle<int> (555, 408, 200, 22));
    EXPECT_EQ (editor->getOptionBox().getBounds(), juce::Rectangle<int> (785, 408, 110, 22));
    EXPECT_EQ (editor->getCommand ("Connect").getBounds(), juce::Rectangle<int> (343, 440, 94, 23));
    EXPECT_EQ (editor->getCommand ("Save File").getBounds(), juce::Rectangle<int> (661, 440, 94, 23));
    EXPECT_EQ (editor->getPanel().getBounds(), juce::Rectangle<int> (0, 45, 979, 473));
    // Control bounds are relative to the panel, which itself starts 45 pixels down. The keys at y
    // 59 are therefore at y 104 in the editor, an offset the snapshot test has to add as well.
    EXPECT_EQ (editor->getPanel().findControl (31)->getBounds(), juce::Rectangle<int> (257, 59, 675, 174));
    EXPECT_EQ (editor->getPanel().findControl (21)->getBounds(), juce::Rectangle<int> (108, 102, 18, 175));
}

TEST_F (Editor, NothingSelectedNothingEdited)
{
    makeEditor();
    EXPECT_EQ (editor->findSelectedControl(), nullptr);

    // The boxes are empty without a selection, so an item is added by hand to make a change
    // notification possible at all. The handler then runs with no control to edit and must leave
    // the tables alone.
    for (auto* box : { &editor->getTypeBox(), &editor->getChannelBox(), &editor->getValueBox(), &editor->getOptionBox() })
    {
        EXPECT_EQ (box->getNumItems(), 0);
        box->addItem ("x", 1);
        box->setSelectedId (1, juce::sendNotificationSync);
    }

    // These are the factory bytes of the keys' row. They return in the reset test as the state to
    // come back to.
    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("90 08 08 00 F0"));

    // The disabled controls take no clicks.
    auto* master = editor->getPanel().findControl (23);
    EXPECT_FALSE (master->isEnabled());
    // Both start as true, so a false afterwards was really written by the call and is not a
    // leftover.
    bool clicks = true, childClicks = true;
    master->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
}

TEST_F (Editor, CaptionsAndEnabling)
{
    makeEditor();

    // The captions are in the order type, value, option, which are captions 3, 1 and 4 of the
    // editor. Caption 2 belongs to the channel box and is not part of this table.
    struct Case { int mode, id; bool type, channel, value, option; const char* captions[3]; };

    // Mode 6 is User Defined. Button 5 can be edited there and is fixed in mode 1, while the keys
    // and pedals, 31 to 35, can be edited in mode 1 too. A box also stays off when its control has
    // no such setting: control 19 has no type to choose, control 21 no channel.
    const Case cases[] = {
        { 1, 31, true, true, true, true,      { "Velocity Curve", "Octave", "Trans" } },
        { 1, 32, true, true, true, true,      { "Msg Type", "Message", "Sustain" } },
        { 1, 34, true, true, false, false,    { "Msg Type", "Message", "Sustain" } },
        { 1, 35, true, true, true, false,     { "Msg Type", "Message", "Sustain" } },
        { 6, 19, false, true, true, false,    { "Msg Type", "Message", "Clockwise" } },
        { 6, 20, false, true, true, true,     { "Msg Type", "Message", "Clockwise" } },
        { 6, 21, true, false, true, false,    { "Msg Type", "Message", "Clockwise" } },
        { 6, 18, true, true, true, true,      { "Msg Type", "Message", "Clockwise" } },
        { 6, 5, true, true, true, false,      { "Msg Type", "Message", "Clockwise" } },
        { 1, 5, false, false, false, false,   { "Msg Type", "Message", "Clockwise" } },
        { 5, 18, false, false, false, false,  { "Msg Type", "Message", "Clockwise" } },
        { 9, 21, false, false, false, false,  { "Msg Type", "Message", "Clockwise" } },
    };

    for (const auto& c : cases)
    {
        // The mode is set before the control is selected, so the boxes are checked as a click in
        // that mode leaves them.
        setMode (c.mode);
        select (c.id);
        EXPECT_EQ (editor->getTypeBox().isEnabled(), c.type) << c.mode << "/" << c.id;
        EXPECT_EQ (editor->getChannelBox().isEnabled(), c.channel) << c.mode << "/" << c.id;
        EXPECT_EQ (editor->getValueBox().isEnabled(), c.value) << c.mode << "/" << c.id;
        EXPECT_EQ (editor->getOptionBox().isEnabled(), c.option) << c.mode << "/" << c.id;
        EXPECT_EQ (editor->getCaption (3).getText(), c.captions[0]);
        EXPECT_EQ (editor->getCaption (1).getText(), c.captions[1]);
        EXPECT_EQ (editor->getCaption (4).getText(), c.captions[2]);
    }
}

TEST_F (Editor, HowEachBoxIsFilled)
{
    makeEditor();

    // Items are counted, selections are zero-based indexes, and -1 means that nothing is selected.
    // That is not the same as an empty list: in mode 5 button 6 offers 50 values with none chosen,
    // while control 18 has no values to offer.
    struct Case
    {
        int mode, id;
        int typeItems, typeSelected, channelItems, channelSelected, valueItems, valueSelected, optionItems, optionSelected;
        const char* valueItem;   // the text of the selected value item, when one is
    };

    // The index of a value item is the value sent, so the sustain pedal at 64 shows "64) Hold
    // Pedal #1*(GM)". The keys differ: their octave list has 13 items with the middle of the
    // range, "0", at index 4. Button 6 is Loop in modes 1 and 9 but sends 86 in one and 89 in the
    // other.
    const Case cases[] = {
        { 1, 31, 7, 0, 16, 0, 13, 4, 13, 4, "0" },
        { 1, 32, 4, 1, 16, 0, 128, 64, 2, 0, "64) Hold Pedal #1*(GM)" },
        { 1, 34, 4, 3, 16, 0, 128, 1, 2, -1, "1) --" },
        { 1, 6, 4, 0, 16, 0, 128, 86, 0, -1, "86) Loop" },
        { 9, 6, 4, 0, 16, 0, 128, 89, 0, -1, "89) Loop" },
        { 5, 6, 4, -1, 16, -1, 50, -1, 0, -1, nullptr },
        { 5, 18, 4, -1, 16, -1, 0, -1, 0, -1, nullptr },
        { 6, 18, 4, 1, 16, 0, 128, 16, 2, 0, "16) Gp Control #1" },
        { 6, 6, 4, 0, 16, 0, 128, 86, 2, -1, "86)  D(6)" },
    };

    for (const auto& c : cases)
    {
        setMode (c.mode);
        select (c.id);
        const auto where = juce::String (c.mode) + "/" + juce::String (c.id);

        EXPECT_EQ (editor->getTypeBox().getNumItems(), c.typeItems) << where;
        EXPECT_EQ (editor->getTypeBox().getSelectedItemIndex(), c.typeSelected) << where;
        EXPECT_EQ (editor->getChannelBox().getNumItems(), c.channelItems) << where;
        EXPECT_EQ (editor->getChannelBox().getSelectedItemIndex(), c.channelSelected) << where;
        EXPECT_EQ (editor->getValueBox().getNumItems(), c.valueItems) << where;
        EXPECT_EQ (editor->getValueBox().getSelectedItemIndex(), c.valueSelected) << where;
        EXPECT_EQ (editor->getOptionBox().getNumItems(), c.optionItems) << where;
        EXPECT_EQ (editor->getOptionBox().getSelectedItemIndex(), c.optionSelected) << where;

        if (c.valueItem != nullptr)
            EXPECT_EQ (editor->getValueBox().getText(), c.valueItem) << where;
    }

    setMode (1);
    select (2);
    EXPECT_EQ (editor->getTypeBox().getItemText (3), "4) Pitch Bend");
}

TEST_F (Editor, EditsReachTheTreeAndTheTables)
{
    makeEditor();
    setMode (6);
    auto& button = select (5);
    // A value tree is a handle to shared data, so this node shows the edits made afterwards and
    // does not have to be fetched again after each one.
    const auto node = workspace->getCurrentMap().getControlById (5);

    editor->getTypeBox().setSelectedId (2, juce::sendNotificationSync);          // CC
    EXPECT_EQ (node[Tags::type].toString(), "cc");
    // Rows are stored from id 1, so control 5 starts at 4 * rowSize. Going from note to CC turns
    // the status byte from 90 to B0 and the low digit of the first byte from 9 to B. The value 5C
    // is kept.
    EXPECT_EQ (bytesAt (ud + 4 * rowSize, 3), hexBytes ("1B B0 5C"));
    EXPECT_EQ (editor->getValueBox().getItemText (64), "64) Hold Pedal #1*(GM)");   // renamed for the new type

    editor->getValueBox().setSelectedItemIndex (7, juce::sendNotificationSync);
    editor->getChannelBox().setSelectedId (3, juce::sendNotificationSync);
    // Channels count from 1 in the box and the map but from 0 in the status byte: channel 3 gives
    // B2.
    EXPECT_EQ (bytesAt (ud + 4 * rowSize, 3), hexBytes ("1B B2 07"));
    EXPECT_EQ ((int) node[Tags::value], 7);
    EXPECT_EQ ((int) node[Tags::chan], 3);
    // The message type is the high half of the status byte: B0 gives 11.
    EXPECT_EQ (button.getMsgType(), 11);

    select (18);
    editor->getOptionBox().setSelectedId (2, juce::sendNotificationSync);
    // The option is kept in bytes 3 and 4 of the row. The map holds the index of the choice, 1,
    // while the row holds the two bytes that stand for it.
    EXPECT_EQ (bytesAt (ud + 17 * rowSize + 3, 2), hexBytes ("40 00"));
    EXPECT_EQ ((int) workspace->getCurrentMap().getControlById (18)[Tags::cwva], 1);

    select (31);
    editor->getChannelBox().setSelectedId (16, juce::sendNotificationSync);
    editor->getOptionBox().setSelectedId (1, juce::sendNotificationSync);
    editor->getValueBox().setSelectedId (13, juce::sendNotificationSync);
    editor->getTypeBox().setSelectedId (4, juce::sendNotificationSync);
    // Traced byte by byte: channel 16 gives 9F; octave item 13 is index 12, and with 4 added that
    // is 16, or 10 in hex; transposition item 1 is index 0, giving 04; curve item 4 is index 3,
    // giving 03. The last byte stays as it was.
    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("9F 10 04 03 F0"));
    const auto keys = workspace->getCurrentMap().getControlById (31);
    // The map does not keep the two shifted settings alike. Transposition is kept as the index, 0,
    // though its byte is 04, whereas the octave is kept as the byte, 16. Code that converts
    // between map and table has to respect this difference.
    EXPECT_EQ ((int) keys[Tags::tranva], 0);
    EXPECT_EQ ((int) keys[Tags::ocva], 16);
    EXPECT_EQ ((int) keys[Tags::cvva], 3);

    select (32);
    editor->getOptionBox().setSelectedId (2, juce::sendNotificationSync);
    // Option 2 puts 7F before 00. The change to a note below touches the first two bytes and gives
    // the value list note names, so item 60 reads C(4).
    EXPECT_EQ (bytesAt (suExPiMo, 6), hexBytes ("0B B0 40 7F 00 F0"));
    editor->getTypeBox().setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (bytesAt (suExPiMo, 2), hexBytes ("09 90"));
    EXPECT_EQ (editor->getValueBox().getItemText (60), "60)  C(4)");
}

TEST_F (Editor, AModeSwitchRebindsThePanel)
{
    makeEditor();
    setMode (6);
    auto& button = select (1);
    setMode (2);
    // The same button object stays selected: a mode switch ties the panel's existing buttons to
    // the other mode's map and does not make new ones. References to a button therefore stay good
    // across it.
    EXPECT_EQ (editor->findSelectedControl(), &button);

    // Set on the button itself, without going through a box, to show which map the button writes
    // to after the switch.
    button.setChan (5);
    EXPECT_EQ ((int) workspace->getCurrentMap().getControlById (1)[Tags::chan], 5);
    EXPECT_EQ (bytesAt (ud, 2), hexBytes ("19 90"));   // outside User Defined only the tree changes

    // The modes keep separate maps. Channel 5 went into the map of mode 2, so control 1 is still
    // on channel 1 in User Defined.
    workspace->setCtMode (CtMode (6));
    EXPECT_EQ ((int) workspace->getCurrentMap().getControlById (1)[Tags::chan], 1);
}

TEST_F (Editor, TheResetKeyRestoresTheFactoryMap)
{
    makeEditor();
    setMode (6);
    select (5);
    editor->getValueBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (ud[4 * rowSize + 2], 3);

    // The reset has to reach three places: the bytes that are sent, the map and the box on screen.
    // Each is checked, since a stale one would show or save something other than what the keyboard
    // gets.
    editor->keyPressed (juce::KeyPress ('R'));
    EXPECT_EQ (ud[4 * rowSize + 2], 0x5C);
    EXPECT_EQ ((int) workspace->getCurrentMap().getControlById (5)[Tags::value], 0x5C);
    EXPECT_EQ (editor->getValueBox().getSelectedItemIndex(), 0x5C);

    // The plain key does the same.
    select (5);
    // The value is changed again first. Otherwise the second reset would start from a map that is
    // already at factory and the check would pass without it.
    editor->getValueBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    editor->keyPressed (juce::KeyPress ('r'));
    EXPECT_EQ (ud[4 * rowSize + 2], 0x5C);

    // The keys, pedals and wheels of the current map too, in the tables that are sent and in
    // the map a save writes; the User Defined edit stays in its own map.
    select (5);
    editor->getValueBox().setSelectedItemIndex (3, juce::sendNotificationSync);
    const auto file = juce::File::createTempFile (".vask");
    file.replaceWithText (R"(<map mode="Cubase" name="x"><controls>
        <control id="31" chan="1" curve="3" octave="10" transposition="6"/>
        <control id="33" type="cc" chan="3" value="61"/></controls></map>)");
    ASSERT_TRUE (workspace->openFile (file).wasOk());
    file.deleteFile();
    // Shows that the file really changed the keys' bytes. Without this, finding the factory bytes
    // after the reset would say nothing.
    ASSERT_NE (bytesAt (piano, 5), hexBytes ("90 08 08 00 F0"));

    editor->keyPressed (juce::KeyPress ('R'));
    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("90 08 08 00 F0"));
    const auto controls = workspace->getCurrentMap().getState().getChildWithName (Tags::controls).createCopy();
    // Looked up by its mode name because the load made Cubase's map the current one. The value 3
    // found below shows that a reset covers the current map and leaves the others as they are.
    const auto userDefined = CtMap (workspace->getModes().getChildWithProperty (Tags::mode, "User Defined"));
    EXPECT_EQ ((int) userDefined.getControlById (5)[Tags::value], 3);

    const auto keys = controls.getChildWithProperty (Tags::id, 31), pedal = controls.getChildWithProperty (Tags::id, 33);
    // Reset keys carry no curve, octave or transposition property at all, rather than properties
    // holding the factory numbers. Code reading the map must take a missing property as the
    // factory setting; the bytes above are the factory ones all the same.
    EXPECT_FALSE (keys.hasProperty (Tags::cvva) || keys.hasProperty (Tags::ocva) || keys.hasProperty ("transposition"))
        << keys.toXmlString();
    EXPECT_EQ (pedal[Tags::type].toString(), Defa::getMstyStr (Defa::getMsgType (CtMode (1), 33)));
    EXPECT_EQ ((int) pedal[Tags::chan], Defa::getChan (CtMode (1), 33));
    EXPECT_EQ ((int) pedal[Tags::value], Defa::factoryValue (CtMode (1), 33));

    // The edit of control 5 is still in the User Defined map, so that mode is reset as well before
    // the test ends.
    setMode (6);
    editor->keyPressed (juce::KeyPress ('R'));
}

TEST_F (Editor, SendData)
{
    makeEditor();
    // The first send has no keyboard to go to. That must end in a message, not in silence or in
    // "Done!".
    editor->getCommand ("Send Data").triggerClick();
    pump();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Send Mapping");
    EXPECT_EQ (messages[0].text, Zelmo::noKeyboardText);

    // The keyboard appears after the editor was made, so this send has to find it without Connect
    // being pressed. The device name and the model selector then follow what was found: the 5S, at
    // index 2.
    SimulatedKeyboard keyboard (service, 135);
    editor->getCommand ("Send Data").triggerClick();
    pump();
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[1].text, "Done!");
    EXPECT_EQ (answers.kinds[1], orvik::Dialogs::Kind::information);
    EXPECT_EQ (g_lastSelectedDevice, "Tonvela 5S (HK III)");
    EXPECT_EQ (editor->getModelSelector().getSelectedItemIndex(), 2);
    ASSERT_EQ (keyboard.getMappings().size(), 1u);
    EXPECT_EQ (keyboard.getMappings()[0].product, 135);

    // Another program holds the keyboard's device: nothing is said to be done.
    service.holdElsewhere ("Tonvela 5S (HK III)");
    editor->getCommand ("Send Data").triggerClick();
    pump();
    ASSERT_EQ (messages.size(), 3u);
    EXPECT_TRUE (messages[2].text.startsWith ("Tonvela 5S (HK III): could not open device: it is in use by another program. Close the program")) << messages[2].text;
    EXPECT_EQ (keyboard.getMappings().size(), 1u);
}

TEST_F (Editor, LoadAndSaveFiles)
{
    // A folder name not yet in use keeps runs from meeting each other's files, and lets the whole
    // folder be deleted at the end.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-editor", {}, false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("reason.vask");

    makeEditor();
    setMode (9);
    workspace->setPID (orvik::PID_TONVELA_6S_HK3);
    answers.onFile = [file] (bool) { return file; };
    editor->getCommand ("Save File").triggerClick();
    pump();
    EXPECT_TRUE (file.existsAsFile());

    // The editor is moved away from mode 9 before loading, so that the return to 9 is the work of
    // the file. Button 6 is selected because its value tells the modes apart: 86 here, 89 in mode
    // 9.
    setMode (1);
    select (6);
    editor->getCommand ("Load File").triggerClick();
    pump();
    EXPECT_EQ ((int) workspace->getCurrentCtMode(), 9);
    EXPECT_EQ (editor->getModeBox().getSelectedItemIndex(), 9);
    EXPECT_EQ (editor->getModelSelector().getSelectedItemIndex(), 3);
    EXPECT_EQ (editor->getValueBox().getSelectedItemIndex(), 89);
    EXPECT_TRUE (messages.empty());

    // The answer names a file that was never made, so the load must fail with the path in its
    // message.
    answers.onFile = [folder] (bool) { return folder.getChildFile ("missing.vask"); };
    editor->getCommand ("Load File").triggerClick();
    pump();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "Load Mapping");
    EXPECT_EQ (messages[0].text, "Could not load mapping data: there is no mapping file " + folder.getChildFile ("missing.vask").getFullPathName().quoted() + ".");

    // The answer is the folder itself, which exists but cannot be written as a file.
    answers.onFile = [folder] (bool) { return folder; };
    editor->getCommand ("Save File").triggerClick();
    pump();
    ASSERT_EQ (messages.size(), 2u);
    EXPECT_EQ (messages[1].title, "Save Mapping");
    EXPECT_EQ (messages[1].text, "Failed to write mapping file: " + folder.getFullPathName().quoted() + " was not written: it is a folder, not a regular file.");
    EXPECT_EQ (answers.kinds, std::vector<orvik::Dialogs::Kind> (2, orvik::Dialogs::Kind::warning));

    folder.deleteRecursively();
}

TEST_F (Editor, SaveAndLoadSayWhatTheyDidAndANameWithoutExtensionIsAMappingFile)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-said", {}, false);
    folder.createDirectory();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // Spells a path as the status line does: below the home folder it becomes "~/" and the rest,
    // elsewhere it stays whole. Both cases are needed because the temporary folder may lie in
    // either place, depending on the platform.
    const auto named = [&home] (const juce::File& f) { return f.isAChildOf (home) ? "~/" + f.getRelativePathFrom (home) : f.getFullPathName(); };
    makeEditor();
    setMode (9);

    // Typed without an extension: written as a mapping file, which Load File lists.
    answers.onFile = [folder] (bool) { return folder.getChildFile ("mymap"); };
    editor->getCommand ("Save File").triggerClick();
    pump();
    // Both sides are checked: the bare name must not be written, and the name with the extension
    // must be.
    EXPECT_FALSE (folder.getChildFile ("mymap").exists());
    EXPECT_TRUE (folder.getChildFile ("mymap.vask").existsAsFile());
    EXPECT_EQ (editor->getStatusLine().getText(), "Saved " + CtMode (9).getName() + " to " + named (folder.getChildFile ("mymap.vask")) + ".");
    EXPECT_TRUE (messages.empty());

    // The same name again: a file of the name it becomes is asked about (the user agrees here).
    editor->getCommand ("Save File").triggerClick();
    pump();
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].text, "\"mymap.vask\" already exists in " + named (folder) + ". Replace it?");

    // Out-of-range numbers: shown, sent and saved as brought into range, and named.
    const auto wild = folder.getChildFile ("wild.vask");
    // Control 4 has a channel and a value beyond their ranges, control 32 has neither. The status
    // line must name the first alone, and the channel box must show 16, the highest channel, for
    // the 99 in the file.
    wild.replaceWithText (R"(<map mode="User Defined"><controls><control id="4" type="cc" chan="99" value="300"/>
                             <control id="32" type="cc" chan="1" value="64"/></controls></map>)");
    answers.onFile = [wild] (bool) { return wild; };
    editor->getCommand ("Load File").triggerClick();
    pump();
    EXPECT_EQ (editor->getStatusLine().getText(),
               "Loaded " + named (wild) + " into " + CtMode (CtMode::userDefined).getName() + "; values out of range were brought into range: "
                   + Panel::controlName (4) + ".");
    select (4);
    EXPECT_EQ (editor->getChannelBox().getText(), "16");
    EXPECT_EQ (messages.size(), 1u);
    // Still one dialog, the replace question. The correction made by the load was reported in the
    // status line and did not interrupt the user.
    EXPECT_EQ (answers.kinds, std::vector<orvik::Dialogs::Kind> { orvik::Dialogs::Kind::warning });

    folder.deleteRecursively();
}

TEST_F (Editor, TheSnapshotShowsTheSelectedControlsTint)
{
    makeEditor();
    // Taken before anything is selected, to have the same pixel without the tint to compare with.
    auto before = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (before.getWidth(), 979);
    EXPECT_EQ (before.getHeight(), 473);
    EXPECT_EQ (before.getPixelAt (5, 5), juce::Colour (0xffeeeeee));

    select (31);
    auto after = editor->createComponentSnapshot (editor->getLocalBounds());

    // A white key of the keyboard picture, in the panel at (257, 59), seen through the tint.
    const auto plain = before.getPixelAt (257 + 20, 45 + 59 + 150);
    const auto tinted = after.getPixelAt (257 + 20, 45 + 59 + 150);
    EXPECT_NE (plain, tinted);
    EXPECT_LT (tinted.getBrightness(), plain.getBrightness());

    juce::FileOutputStream out (juce::File::getCurrentWorkingDirectory().getChildFile ("editor-snapshot.png"));

    // The picture is written for people to look at. A folder that cannot be written to does not
    // fail the test.
    if (out.openedOk())
    {
        // JUCE opens an existing file for appending. Going back to the start and truncating keeps
        // a picture from an earlier run from remaining in front of or behind the new one.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (after, out);
    }
}

//==============================================================================
TEST_F (Editor, TheDeviceChooserOffersOnlyKeyboardPorts)
{
    // What Linux lists beside a keyboard: a unit in upgrade mode, the pass-through port, a USB
    // gadget's own port; none of them takes a mapping.
    for (auto* name : { "Tonvela 5S (HK III)", "Microsoft GS Wavetable Synth", "tonvela 3s vst", "Tonvela", "ORVIK USB MIDI",
                        "orvik", "Tonvela 5S (HK III)", "Lumo 25", "Orvik firmware upgrade MIDI 1", "Midi Through Port-0",
                        "f_midi", "Orvik f_midi MIDI 1" })
        service.presentOutput (name, [] (const juce::MidiMessage&, double) {});

    // The order of the ports is kept, a repeated name appears once and case does not matter. The
    // brand or the family name alone is not enough: "orvik" and "Tonvela" are left out, while
    // "ORVIK USB MIDI" stays.
    EXPECT_EQ (DeviceSelectHelper::getDeviceNames(), juce::StringArray ({ "Tonvela 5S (HK III)", "tonvela 3s vst", "ORVIK USB MIDI" }));
    EXPECT_EQ (getFirstDevnamByPidRange (isPidInRange), "Tonvela 5S (HK III)");
    EXPECT_EQ (pid_conv2_isel (137), 4);
    // A number that belongs to no listed model gives index 0, so the result can be used as a
    // selection without a check for -1.
    EXPECT_EQ (pid_conv2_isel (113), 0);

    // Set before the chooser is made, because the chooser preselects the current device when it is
    // built: here the second of the three.
    workspace->setCurrentOutputDevice ("tonvela 3s vst");
    DeviceSelectComponent chooser (*workspace);
    EXPECT_EQ (chooser.getName(), "DeviceSelectComponent");
    EXPECT_EQ (chooser.getList().getSelectedItemIndex(), 1);
    chooser.setBounds (0, 0, 300, 200);
    EXPECT_EQ (chooser.getList().getBounds(), juce::Rectangle<int> (8, 76, 284, 24));
    EXPECT_EQ (chooser.getConnectButton().getBounds(), juce::Rectangle<int> (90, 160, 100, 30));
    EXPECT_EQ (chooser.getCancelButton().getBounds(), juce::Rectangle<int> (190, 160, 100, 30));

    // Choosing in the list without a notification stores nothing yet. The device changes when
    // Connect is clicked, which the next line does directly, without the message loop.
    chooser.getList().setSelectedItemIndex (2, juce::dontSendNotification);
    chooser.buttonClicked (&chooser.getConnectButton());
    EXPECT_EQ (g_lastSelectedDevice, "ORVIK USB MIDI");
    EXPECT_EQ (chooser.getLastSelectedDevice(), "ORVIK USB MIDI");

    // The stored name differs from the listed one in case and must still find its item. A device
    // name kept from elsewhere need not be spelled exactly as the port is now.
    workspace->setCurrentOutputDevice ("TONVELA 5S (HK III)");
    DeviceSelectComponent caseDiffers (*workspace);
    EXPECT_EQ (caseDiffers.getList().getSelectedItemIndex(), 0);
}

TEST_F (Editor, ConnectOnAnEmptyListStoresAnEmptyName)
{
    // A device that is no longer there is the current one, so the test can tell an overwritten
    // name from one that was never touched.
    workspace->setCurrentOutputDevice ("gone");
    DeviceSelectComponent chooser (*workspace);
    EXPECT_EQ (chooser.getList().getNumItems(), 0);

    // The empty list says that no keyboard was found and what to check.
    EXPECT_EQ (chooser.getList().getText(), "");
    EXPECT_EQ (chooser.getList().getTextWhenNothingSelected(), DeviceSelectComponent::noKeyboardText);
    EXPECT_EQ (chooser.getList().getTextWhenNoChoicesAvailable(), DeviceSelectComponent::noKeyboardText);

    // With nothing to choose, Connect replaces "gone" by an empty name. Code that reads the device
    // name has to expect an empty one.
    chooser.buttonClicked (&chooser.getConnectButton());
    EXPECT_TRUE (g_lastSelectedDevice.isEmpty());
}

TEST_F (Editor, BoxesAModeFixesSaySo)
{
    makeEditor();
    setMode (1);
    select (5);

    for (auto* box : { &editor->getTypeBox(), &editor->getChannelBox(), &editor->getValueBox(), &editor->getOptionBox() })
    {
        EXPECT_FALSE (box->isEnabled());
        // The text names the mode, so it is built from the mode's own name and stays right if the
        // name in the table changes.
        EXPECT_EQ (box->getTooltip(), "Fixed in " + CtMode (1).getName() + " mode - choose User Defined to edit");
    }

    // Where the user can edit, nothing is said; a setting a control does not have says so.
    setMode (6);
    select (5);
    EXPECT_TRUE (editor->getTypeBox().getTooltip().isEmpty());
    EXPECT_FALSE (editor->getOptionBox().isEnabled());
    // There are two reasons for a box to be off, and the text tells them apart. In User Defined
    // the mode allows editing, so the reason given is that the control has no such setting.
    EXPECT_EQ (editor->getOptionBox().getTooltip(), "Clockwise does not apply to this control");
    select (31);
    EXPECT_TRUE (editor->getValueBox().getTooltip().isEmpty());
}

TEST_F (Editor, WithNoControlSelectedTheBoxesAreOff)
{
    // A first start: nothing is chosen, and the hint above the boxes says what to do; it goes
    // once a control is chosen, and is back when none is.
    makeEditor();
    ASSERT_EQ (editor->findSelectedControl(), nullptr);
    EXPECT_TRUE (editor->getSelectHint().isVisible());
    EXPECT_TRUE (editor->getSelectHint().getText().startsWith ("Click a control on the keyboard picture"));
    EXPECT_TRUE (textsCutOff (*editor).isEmpty()) << textsCutOff (*editor).joinIntoString ("\n");
    select (31);
    EXPECT_FALSE (editor->getSelectHint().isVisible());

    // Clearing the toggles leaves no control chosen, and the second call then brings the boxes and
    // the hint in line with that. The state must equal the one at first start.
    editor->clearToggleStates();
    editor->stabilizeControls();

    for (auto* box : { &editor->getTypeBox(), &editor->getChannelBox(), &editor->getValueBox(), &editor->getOptionBox() })
    {
        EXPECT_FALSE (box->isEnabled());
        EXPECT_EQ (box->getNumItems(), 0);
        EXPECT_EQ (box->getTooltip(), "Click a control on the keyboard picture to edit what it sends");
    }

    EXPECT_TRUE (editor->getSelectHint().isVisible());
}

// What the boxes offer is worked out without the editor, from the workspace alone.
TEST_F (Editor, TheBoxesAreDescribedFromTheWorkspaceAlone)
{
    // The arrays follow the order in which the boxes are described: type, channel, value, option.
    // In the selected texts a null pointer means "not checked", while an empty text means that
    // nothing may be selected.
    struct Case { int mode, id; const char* caption[4]; bool enabled[4]; const char* selected[4]; int items[4]; };

    const Case cases[] = {
        { 1, 31, { "Velocity Curve", "Channel", "Octave", "Trans" }, { true, true, true, true }, { nullptr, "1", "0", nullptr }, { 7, 16, 13, 13 } },
        { 1, 32, { "Msg Type", "Channel", "Message", "Sustain" }, { true, true, true, true }, { "2) CC", "1", "64) Hold Pedal #1*(GM)", nullptr }, { 4, 16, 128, 2 } },
        { 1, 6,  { "Msg Type", "Channel", "Message", "Clockwise" }, { false, false, false, false }, { "1) Note", "1", "86) Loop", "" }, { 4, 16, 128, 0 } },
        { 6, 18, { "Msg Type", "Channel", "Message", "Clockwise" }, { true, true, true, true }, { "2) CC", "1", "16) Gp Control #1", nullptr }, { 4, 16, 128, 2 } },
        { 5, 18, { "Msg Type", "Channel", "Message", "Clockwise" }, { false, false, false, false }, { "", "", "", "" }, { 4, 16, 0, 0 } },
        // The Master button lists what a button sends, like every other button.
        { 1, 23, { "Msg Type", "Channel", "Message", "Clockwise" }, { false, false, false, false }, { "2) CC", "1", "1) REC.2", "" }, { 4, 16, 128, 0 } },
    };

    for (const auto& c : cases)
    {
        // Set on the workspace directly: no editor exists in this test, so a description that
        // needed one would fail here.
        workspace->setCtMode (CtMode (c.mode));
        const auto d = AttributeBoxes::describe (*workspace, c.id);
        const auto where = juce::String (c.mode) + "/" + juce::String (c.id);

        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (d[i].caption, c.caption[i]) << where << " box " << i;
            EXPECT_EQ (d[i].enabled, c.enabled[i]) << where << " box " << i;
            EXPECT_EQ (d[i].items.size(), c.items[i]) << where << " box " << i;
            // An enabled box has no tooltip and a disabled one has a reason, so the two flags must
            // be opposites.
            EXPECT_EQ (d[i].tooltip.isEmpty(), c.enabled[i]) << where << " box " << i;

            if (c.selected[i] != nullptr)
                EXPECT_EQ (d[i].selectedText(), c.selected[i]) << where << " box " << i;
        }
    }

    // A control the map does not have: every box off.
    for (const auto& box : AttributeBoxes::describe (*workspace, 99))
        EXPECT_FALSE (box.enabled || box.items.size() > 0);
}

// The editor shows exactly the description, for every control in every mode.
TEST_F (Editor, ItsBoxesAreTheDescriptionForEveryControlInEveryMode)
{
    makeEditor();
    juce::ComboBox* boxes[] = { &editor->getTypeBox(), &editor->getChannelBox(), &editor->getValueBox(), &editor->getOptionBox() };
    // Translates a box's position into its caption number, since the captions are numbered in
    // another order: type is 3, channel 2, value 1 and option 4.
    const int captionOf[] = { 3, 2, 1, 4 };

    for (int mode = 0; mode < 11; ++mode)
    {
        setMode (mode);

        for (const auto id : { 1, 5, 16, 17, 18, 19, 20, 21, 23, 31, 32, 33, 34, 35 })
        {
            // Controls the picture greys out cannot be chosen.
            if (! editor->getPanel().findControl (id)->isEnabled())
                continue;

            select (id);
            const auto d = AttributeBoxes::describe (*workspace, id);

            // The list, selection, state, tooltip and caption are compared one by one, so a
            // failure names the mode, the control, the box and the part that differs.
            for (size_t i = 0; i < 4; ++i)
            {
                const auto where = juce::String (mode) + "/" + juce::String (id) + " box " + juce::String ((int) i);
                EXPECT_EQ (itemsOf (*boxes[i]), d[i].items) << where;
                EXPECT_EQ (boxes[i]->getSelectedItemIndex(), d[i].selected) << where;
                EXPECT_EQ (boxes[i]->isEnabled(), d[i].enabled) << where;
                EXPECT_EQ (boxes[i]->getTooltip(), d[i].tooltip) << where;
                EXPECT_EQ (editor->getCaption (captionOf[i]).getText(), d[i].caption) << where;
            }
        }
    }
}

// Every text the editor shows is read whole: captions, panel names, what each box shows for
// every control in every mode, the status lines, and what the Connect chooser says with no keyboard.
TEST_F (Editor, NoTextIsCutOff)
{
    makeEditor();
    juce::StringArray cut;
    // Gathers the findings and reports them together at the end. The same text can be cut in many
    // places, so a finding already listed for its mode and control is not added again.
    const auto check = [&cut] (juce::Component& c, const juce::String& where)
    {
        for (const auto& t : textsCutOff (c))
            cut.addIfNotAlreadyThere (where + ": " + t);
    };

    for (int mode = 0; mode < CtMode::count(); ++mode)
    {
        setMode (mode);

        for (int id = 1; id <= numControlIds; ++id)
            if (auto* control = editor->getPanel().findControl (id); control != nullptr && control->isEnabled())
            {
                // Selects without a click and without pumping, unlike the helper above, which
                // suits a loop over the controls of twelve or fewer modes.
                editor->selectControl (*control);
                check (*editor, CtMode (mode).getName() + ", " + Panel::controlName (id));
            }
    }

    // These two texts do not come up in the loop: a load message with a path and a mode name, and
    // the connection line in its disconnected wording.
    editor->getStatusLine().say ("Loaded ~/mappings/ableton.vask into User Defined (MCP).");
    editor->getConnectionStatus().setText ("Tonvela 5S (HK III) \u2014 disconnected", juce::dontSendNotification);
    check (*editor, "status");

    DeviceSelectComponent chooser (*workspace);
    check (chooser, "Connect");
    EXPECT_TRUE (cut.isEmpty()) << cut.joinIntoString ("\n");

    // What the check finds: a name in the panel's place as it was drawn before ("Ma..."), the
    // Connect chooser's text at the choosers' common width.
    juce::Label narrow ({}, "Master");
    narrow.setFont (juce::Font (15.0f));
    narrow.setBounds (0, 0, 40, 13);
    EXPECT_EQ (textsCutOff (narrow).size(), 1);
    chooser.setSize (300, 200);
    EXPECT_EQ (textsCutOff (chooser).size(), 1);
}

TEST_F (Editor, ThePanelsNamesNeitherTouchNorAreDrawnNarrower)
{
    makeEditor();
    struct Shown { int id; juce::Rectangle<float> text; };
    std::vector<Shown> shown;

    // Pairs a control with its label by text and by place. The text alone could match another
    // control's label, so their centres must also lie less than 20 pixels apart horizontally.
    for (const auto& row : Controls::table())
        if (auto* control = editor->getPanel().findControl (row.id); control != nullptr && juce::String (row.label).isNotEmpty())
            for (auto* child : editor->getPanel().getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == row.label
                    && std::abs (label->getBounds().getCentreX() - control->getBounds().getCentreX()) < 20)
                {
                    // The width of the text at the label's own font, before any squeezing. A label
                    // narrower than this would draw its name compressed.
                    const auto width = label->getFont().getStringWidthFloat (label->getText());
                    EXPECT_GE ((float) label->getWidth(), width) << row.label << " is drawn narrower than its name";
                    // Keeps the area of the text itself, centred in the label, because labels may
                    // be wider than their names and may overlap without the names touching.
                    shown.push_back ({ row.id, juce::Rectangle<float> (width, 13.0f).withCentre (label->getBounds().getCentre().toFloat()) });
                }

    // Guards the comparison below, which would pass without comparing anything if no label had
    // been matched.
    ASSERT_EQ (shown.size(), 23u);

    // Comparing the ids takes each pair once and never a name with itself. One name is widened by
    // a pixel on both sides, so names less than a pixel apart count as touching.
    for (const auto& a : shown)
        for (const auto& b : shown)
            if (a.id < b.id)
                EXPECT_FALSE (a.text.expanded (1.0f, 0.0f).intersects (b.text)) << Panel::controlName (a.id) << " touches " << Panel::controlName (b.id);
}
