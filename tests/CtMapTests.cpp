/*
 * Checks how a control map is built for a mode, looked up, completed, reset and grouped. A CtMap
 * works on a juce::ValueTree that it shares, so a node fetched from one map, or a second map made
 * from its state, sees the same edits. Beside the tree there are the global byte tables ud, piano,
 * suExPiMo and nd, which building or resetting a map can rewrite. The tests therefore look at tree
 * and tables separately, and the fixture writes the factory bytes before and after each test.
 */
#include <gtest/gtest.h>

#include "CtMap.h"
#include "support/Hex.h"

namespace
{
    class ControlMap : public ::testing::Test
    {
    protected:
        // Written on both sides: the test starts from factory bytes whatever ran before it, and
        // leaves none of its own edits behind.
        void SetUp() override       { writeFactoryTables(); }
        void TearDown() override    { writeFactoryTables(); }
    };

    // Keeps the order in which the node holds its properties, so comparing with a list checks the
    // order as well as the names.
    juce::StringArray propertyNames (const juce::ValueTree& node)
    {
        juce::StringArray names;

        for (int i = 0; i < node.getNumProperties(); ++i)
            names.add (node.getPropertyName (i).toString());

        return names;
    }

    // Adding to an Array<int> converts the property, so an id held as text still compares as a
    // number.
    juce::Array<int> idsOf (const juce::Array<juce::ValueTree>& nodes)
    {
        juce::Array<int> ids;

        for (const auto& n : nodes)
            ids.add (n[Tags::id]);

        return ids;
    }
}

TEST_F (ControlMap, FactoryMapOfReason)
{
    const CtMap map (CtMode (9));
    const auto root = map.getState();

    EXPECT_EQ (root.getType(), Tags::map);
    EXPECT_EQ (root[Tags::mode].toString(), "Reason");
    EXPECT_EQ (root[Tags::name].toString(), "Reason (MCP)");
    EXPECT_EQ (root.getNumChildren(), 1);

    const auto controls = root.getChildWithName (Tags::controls);
    ASSERT_EQ (controls.getNumChildren(), 35);

    for (int i = 0; i < 35; ++i)
    {
        const auto c = controls.getChild (i);
        const int id = c[Tags::id];
        EXPECT_EQ (c.getType(), Tags::control);
        // Positions count from 0 and ids from 1: child 0 is control 1, child 34 is control 35.
        EXPECT_EQ (id, i + 1);
        // Presence is asked for by name because a missing property also converts to 0, which is
        // the factory value of these two settings.
        EXPECT_EQ (c.hasProperty (Tags::susva), id == 32) << id;
        EXPECT_EQ (c.hasProperty (Tags::cwva), id == 18 || id == 20) << id;
        EXPECT_FALSE (c.hasProperty (Tags::cvva) || c.hasProperty (Tags::ocva) || c.hasProperty (Tags::tranva));
    }

    const auto six = map.getControlById (6);
    EXPECT_EQ (six[Tags::type].toString(), "note");
    EXPECT_EQ ((int) six[Tags::chan], 1);
    EXPECT_EQ ((int) six[Tags::value], 89);
    EXPECT_EQ ((int) map.getControlById (32)[Tags::susva], 0);
    EXPECT_EQ ((int) map.getControlById (18)[Tags::cwva], 0);
    EXPECT_EQ ((int) map.getControlById (20)[Tags::cwva], 0);

    EXPECT_EQ (propertyNames (map.getControlById (32)),
               juce::StringArray ({ "id", "kind", "type", "chan", "value", "sustain" }));
    EXPECT_EQ (propertyNames (map.getControlById (18)),
               juce::StringArray ({ "id", "kind", "type", "chan", "value", "clockwise" }));
    EXPECT_EQ (propertyNames (root), juce::StringArray ({ "mode", "name" }));
}

TEST_F (ControlMap, FactoryAttributesByMode)
{
    struct Case { int mode, id; const char* kind; const char* type; int value; };

    // An empty kind or type passes both for a missing property and for an empty one, since both
    // turn into an empty string.
    const Case cases[] = {
        { 1, 1, "button", "note", 50 },      { 1, 18, "jog-wheel", "cc", 16 },   { 1, 19, "button", "program", 0 },
        { 1, 20, "button", "cc", 60 },       { 1, 21, "fader", "pitch", 28 },     { 1, 22, "", "note", 50 },
        { 1, 23, "", "cc", 1 },             { 1, 24, "", "note", 50 },           { 2, 24, "", "", 50 },
        { 3, 25, "", "", 50 },               { 1, 31, "piano", "note", 0 },       { 1, 32, "pedal-and-wheel", "cc", 64 },
        { 1, 33, "pedal-and-wheel", "cc", 11 }, { 1, 34, "pedal-and-wheel", "pitch", 1 },
        { 1, 35, "pedal-and-wheel", "cc", 1 },  { 5, 1, "button", "cc", 0 },      { 5, 2, "button", "cc", 1 },
        { 5, 19, "button", "cc", 18 },       { 5, 18, "jog-wheel", "cc", 0 },     { 5, 21, "fader", "cc", 0 },
        { 5, 26, "", "cc", 0 },              { 5, 31, "piano", "note", 0 },       { 5, 34, "pedal-and-wheel", "pitch", 1 }
    };

    for (const auto& c : cases)
    {
        const CtMap map { CtMode (c.mode) };
        const auto node = map.getControlById (c.id);
        EXPECT_EQ (node[Tags::kind].toString(), c.kind) << c.mode << "/" << c.id;
        EXPECT_EQ (node[Tags::type].toString(), c.type) << c.mode << "/" << c.id;
        EXPECT_EQ ((int) node[Tags::chan], 1) << c.mode << "/" << c.id;
        EXPECT_EQ ((int) node[Tags::value], c.value) << c.mode << "/" << c.id;
    }

    EXPECT_EQ (CtMap().getCtMode().getSlug(), "Cubase");
    EXPECT_EQ (CtMap().getState()[Tags::name].toString(), "Cubase (MCP)");
}

TEST_F (ControlMap, BuildingAnMcpMapRestoresTheFactoryImageButHuiDoesNot)
{
    // A control's row in ud is its id less one, and byte 2 is its value, so this is the value of
    // control 4.
    ud[3 * rowSize + 2] = 99;
    piano[1] = 12;
    suExPiMo[2] = 7;
    nd[2] = 1;

    const CtMap hui (CtMode (5));
    EXPECT_EQ (ud[3 * rowSize + 2], 99);
    EXPECT_EQ (piano[1], 12);
    EXPECT_EQ (suExPiMo[2], 7);
    EXPECT_EQ (nd[2], 1);

    // Building for mode 2 rewrites all four tables, so the 99 set above is 0x5B again; building
    // for mode 5 left it alone.
    const CtMap logic (CtMode (2));
    EXPECT_EQ (ud[3 * rowSize + 2], 0x5B);
    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("90 08 08 00 F0"));
    EXPECT_EQ (suExPiMo[2], 0x40);
    EXPECT_EQ (nd[2], 0x32);
}

TEST_F (ControlMap, ResetKeepsTheKeysSettingsInTheTreeButNotInTheTable)
{
    CtMap map (CtMode (6));
    auto keys = map.getControlById (31);
    keys.setProperty (Tags::ocva, 12, nullptr);
    piano[1] = 12;
    map.getControlById (5).setProperty (Tags::value, 3, nullptr);

    // Made on the same tree, not on a copy: the reset done through other is what map shows below,
    // where value 3 has become 0x5C.
    CtMap other (map.getState());
    other.reset();

    // The reset wrote the keyboard's factory byte 8 to piano but left the 12 in the tree, so the
    // two differ afterwards.
    EXPECT_EQ ((int) keys[Tags::ocva], 12);
    EXPECT_EQ (piano[1], 8);
    EXPECT_EQ ((int) map.getControlById (5)[Tags::value], 0x5C);
}

TEST_F (ControlMap, ModeOfForeignTrees)
{
    // A missing mode, an unknown mode name and an invalid tree all give mode 1. The type of the
    // root is not looked at: "anything" with a known mode name is accepted.
    EXPECT_EQ ((int) CtMap (juce::ValueTree ("map")).getCtMode(), 1);
    EXPECT_EQ ((int) CtMap (juce::ValueTree ("map", { { "mode", "pro tools" } })).getCtMode(), 1);
    EXPECT_EQ ((int) CtMap (juce::ValueTree ("anything", { { "mode", "Bitwig" } })).getCtMode(), 10);
    EXPECT_EQ ((int) CtMap (juce::ValueTree()).getCtMode(), 1);
}

TEST_F (ControlMap, LookupsOutsideTheMap)
{
    const CtMap map;
    EXPECT_FALSE (map.getControlById (36).isValid());
    EXPECT_FALSE (map.getControlById (0).isValid());
    // getControl takes a position from 0 to 34, getControlById an id from 1 to 35, so 35 is valid
    // for one and not for the other.
    EXPECT_FALSE (map.getControl (35).isValid());
    EXPECT_TRUE (map.getControl (34).isValid());
    EXPECT_EQ ((int) map.getControl (34)[Tags::id], 35);

    // The braces matter: with parentheses this line would declare a function.
    const CtMap empty { juce::ValueTree() };
    // The count is 35 even without a tree, so code that loops up to it has to check each node with
    // isValid.
    EXPECT_EQ (empty.getNumControls(), 35);
    EXPECT_FALSE (empty.getControl (0).isValid());
}

TEST_F (ControlMap, ShortMapsAreCompletedOnlyWhereTheyHaveControls)
{
    // A map read from a file may have fewer controls, in any order and without ids.
    juce::ValueTree root ("map", { { "mode", "Cubase" } });
    juce::ValueTree controls ("controls");
    controls.appendChild (juce::ValueTree ("control", { { "id", "20" } }), nullptr);
    controls.appendChild (juce::ValueTree ("control"), nullptr);
    root.appendChild (controls, nullptr);

    CtMap map (root);
    map.setDefaultValues();

    EXPECT_EQ (controls.getNumChildren(), 2);
    // The id decides, not the position: 60 is the value of control 20, though the node comes
    // first.
    EXPECT_EQ ((int) controls.getChild (0)[Tags::value], 60);
    EXPECT_EQ ((int) controls.getChild (0)[Tags::cwva], 0);
    EXPECT_EQ ((int) controls.getChild (1)[Tags::value], 0x4A);   // position 1 stands for identifier 2
}

TEST_F (ControlMap, GroupingByKind)
{
    const CtMap map;
    juce::Array<juce::ValueTree> buttons, pedals, jogs, faders, pianos;
    // Already in the list before the call: getControls adds to the arrays it is given and does not
    // clear them.
    buttons.add (juce::ValueTree ("control", { { "id", 0 } }));

    map.getControls (buttons, pedals, jogs, faders, pianos);

    juce::Array<int> expectedButtons { 0 };

    // This takes in 22, 23 and 24, whose kind is empty in this mode: what has no known kind is
    // grouped with the buttons, as the "unknown" label below shows again.
    for (int id = 1; id <= 30; ++id)
        if (id != 18 && id != 21)
            expectedButtons.add (id);

    EXPECT_EQ (idsOf (buttons), expectedButtons);
    EXPECT_EQ (idsOf (pedals), juce::Array<int> ({ 32, 33, 34, 35 }));
    EXPECT_EQ (idsOf (jogs), juce::Array<int> ({ 18 }));
    EXPECT_EQ (idsOf (faders), juce::Array<int> ({ 21 }));
    EXPECT_EQ (idsOf (pianos), juce::Array<int> ({ 31 }));

    // A file may relabel a control's kind; the grouping follows the label.
    map.getControlById (3).setProperty (Tags::kind, "fader", nullptr);
    map.getControlById (2).setProperty (Tags::kind, "unknown", nullptr);
    juce::Array<juce::ValueTree> b2, p2, j2, f2, k2;
    map.getControls (b2, p2, j2, f2, k2);
    EXPECT_EQ (idsOf (f2), juce::Array<int> ({ 3, 21 }));
    EXPECT_TRUE (idsOf (b2).contains (2));

    ControlSorter sorter;
    // Ids are compared as numbers. As text, "4" would come after "12".
    EXPECT_LT (sorter.compareElements (juce::ValueTree ("c", { { "id", "4" } }), juce::ValueTree ("c", { { "id", 12 } })), 0);
}
