/*
 * Pins down the control vocabulary: the texts and numbers of modes, kinds and message types, the
 * byte tables of each mode, and the lookups that read them. Tests that read or change the live
 * tables use a fixture which writes the factory image before and after each of them, so an edit in
 * one cannot reach the next. Table tests compare six-byte rows with hexadecimal text, and the
 * per-mode expectations are built from Cubase's rows plus each mode's own. Lookup tests then
 * change single bytes in a live row to show which byte a result comes from. The remaining tests
 * fix the fallbacks for unknown text, identifiers and choices, and the exact spelling of the name
 * lists.
 */
#include <gtest/gtest.h>

#include <vask_vocabulary/vask_vocabulary.h>
#include "support/FactoryBytes.h"

#include <cstring>

namespace
{
    /** Keeps the live tables in use in their factory state around every test. */
    class FactoryTables : public ::testing::Test
    {
    protected:
        // Writes on both sides of a test: before it, because another test may have left edits, and
        // after it, because tests without this fixture read the same tables.
        void SetUp() override       { writeFactoryTables(); }
        void TearDown() override    { writeFactoryTables(); }
    };

    // Gives a writable pointer into the live table, so a test can change one byte of a row. Row r
    // begins r * rowSize bytes in, and r is not checked against the table's length.
    juce::uint8* row (juce::uint8* table, int r)   { return table + r * rowSize; }

    std::vector<juce::uint8> rowOf (const juce::uint8* table, int r)
    {
        return bytesAt (table + r * rowSize, rowSize);
    }

    const auto& cubaseRows = cubaseFactoryRows;

    const char* const zeroRow = "00 00 00 00 00 00";

    /** Expected 29 rows of a per-mode table: Cubase's rows 0 to 22, then its own. */
    std::vector<juce::String> modeRows (const char* row23, const char* row24,
                                        std::initializer_list<std::pair<int, const char*>> changes = {})
    {
        // Takes Cubase's rows 0 to 22, appends the two given ones as 23 and 24 and fills 25 to 28
        // with zeros: 23 + 2 + 4 = 29.
        std::vector<juce::String> rows (cubaseRows, cubaseRows + 23);
        rows.push_back (row23);
        rows.push_back (row24);

        for (int i = 25; i < 29; ++i)
            rows.push_back (zeroRow);

        // Applied last, so a change can replace any row already built. The number must lie between
        // 0 and 28, since the vector is indexed without a check.
        for (const auto& c : changes)
            rows[(size_t) c.first] = c.second;

        return rows;
    }
}

//==============================================================================
TEST (ControlModes, SlugsNamesAndProtocols)
{
    const char* const slugs[] = { "Nuendo", "Cubase", "Logic", "Samplitude", "Ableton Live", "Pro Tools",
                                  "User Defined", "Reaper", "Studio One", "Reason", "Bitwig" };
    const char* const names[] = { "Nuendo (MCP)", "Cubase (MCP)", "Logic Pro (MCP)", "Samplitude (MCP)",
                                  "Ableton Live (MCP)", "Pro Tools (HUI)", "User Defined (MCP)",
                                  "Reaper (MCP)", "Studio One (MCP)", "Reason (MCP)", "Bitwig (MCP)" };

    // Each mode is checked both ways, from number to slug and from slug back to number. Mode 5
    // alone speaks HUI and the other ten Mackie; getIndex counts from one, so mode 5 has index 6.
    for (int i = 0; i < 11; ++i)
    {
        const CtMode m (i);
        EXPECT_EQ (m.getSlug(), slugs[i]);
        EXPECT_EQ (m.getName(), names[i]);
        EXPECT_EQ ((int) CtMode (juce::String (slugs[i])), i);
        EXPECT_EQ (m.isHUI(), i == 5);
        EXPECT_EQ (m.isMack(), i != 5);
        EXPECT_EQ (m.getIndex(), i + 1);
        EXPECT_EQ (isUsdf (i), i == 6);
    }

    // Without an argument the mode is 1, Cubase. Numbers outside 0 to 10 can be held, but their
    // slug and name are empty.
    EXPECT_EQ ((int) CtMode(), 1);
    EXPECT_EQ (CtMode (11).getSlug(), "");
    EXPECT_EQ (CtMode (-1).getName(), "");
}

TEST (ControlModes, TextIsTrimmedThenMatchedExactly)
{
    // Blanks, tabs and line ends around the text are dropped, but case and inner spaces count.
    // Whatever matches no slug becomes mode 1, which is also what the full display name \"Nuendo
    // (MCP)\" gives.
    const std::pair<const char*, int> cases[] = {
        { " Pro Tools ", 5 }, { "\tReason\n", 9 }, { "pro tools", 1 }, { "", 1 },
        { "Nuendo (MCP)", 1 }, { "Nuendo", 0 }, { "Bitwig", 10 }, { "User  Defined", 1 }
    };

    for (const auto& [text, expected] : cases)
        EXPECT_EQ ((int) CtMode (juce::String (text)), expected) << "'" << text << "'";
}

TEST (KindsAndTypes, TextAndSlugs)
{
    // Unlike the mode's text, a kind's text is not trimmed: \" fader\" falls back to 2, the
    // button, just as \"Fader\" does.
    const std::pair<const char*, int> kinds[] = {
        { "piano", 0 }, { "pedal-and-wheel", 1 }, { "button", 2 }, { "jog-wheel", 3 }, { "fader", 4 },
        { "", 2 }, { "Fader", 2 }, { " fader", 2 }
    };

    for (const auto& [text, expected] : kinds)
        EXPECT_EQ ((int) CtKind (juce::String (text)), expected) << text;

    // Text that matches no type falls back to 0, note, so \"CC\" in capitals is not a controller.
    const std::pair<const char*, int> types[] = {
        { "note", 0 }, { "cc", 1 }, { "program", 2 }, { "pitch", 3 }, { "", 0 }, { "CC", 0 }
    };

    for (const auto& [text, expected] : types)
        EXPECT_EQ ((int) CtType (juce::String (text)), expected) << text;

    // The defaults equal the fallbacks for unknown text. A number outside the list has an empty
    // slug rather than the default's.
    EXPECT_EQ ((int) CtKind(), 2);
    EXPECT_EQ ((int) CtType(), 0);
    EXPECT_EQ (CtKind (-1).getSlug(), "");
    EXPECT_EQ (CtKind (5).getSlug(), "");
    EXPECT_EQ (CtKind (3).getSlug(), "jog-wheel");
    EXPECT_EQ (CtType (3).getSlug(), "pitch");
    EXPECT_EQ (CtType (4).getSlug(), "");
}

TEST (ControlIdentifiers, KindsAndRows)
{
    // kind by identifier 0 to 36; -1 where an identifier has no kind
    const int kinds[37] = { -1,
                            2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,   // 1 to 17 buttons
                            3, 2, 2, 4,                                          // 18 jog, 19, 20, 21 fader
                            -1, -1, -1, -1, -1, -1, -1, -1, -1,                  // 22 to 30
                            0, 1, 1, 1, 1,                                       // 31 keys, 32 to 35
                            -1 };

    for (int id = 0; id <= 36; ++id)
        EXPECT_EQ (Defa::kindForCid (id), kinds[id]) << id;

    // Identifiers 1 to 21 and 23 to 25 map to the row one below them (25 gives 24), and 32 to 35
    // to rows 0 to 3 of their own table (35 gives 3). The other cases, negative numbers included,
    // give row 0, so a result of 0 does not prove that the identifier is known.
    const std::pair<int, int> rows[] = {
        { 0, 0 }, { 1, 0 }, { 21, 20 }, { 22, 0 }, { 23, 22 }, { 25, 24 }, { 26, 0 }, { 31, 0 },
        { 32, 0 }, { 35, 3 }, { 36, 0 }, { -5, 0 }
    };

    for (const auto& [id, r] : rows)
    {
        EXPECT_EQ (mappCid2Ind (id), r) << id;
        EXPECT_EQ (mappCid2Aid (id), r) << id;
    }

    // Here an identifier without an index gives -1 instead of 0, and the jog wheel, 18, is one of
    // those.
    EXPECT_EQ (Defa::indexForId (20), 19);
    EXPECT_EQ (Defa::indexForId (18), -1);
    EXPECT_EQ (Defa::indexForId (22), -1);
}

TEST (ControlIdentifiers, SplitValueGivesNibbles)
{
    const auto n = splitValue (0xB7);
    EXPECT_EQ (n.high, 0x0B);
    EXPECT_EQ (n.low, 0x07);
}

//==============================================================================
TEST_F (FactoryTables, ConstantTablesHoldTheDocumentedBytes)
{
    // The keyboard's entry is five bytes long, while the second table holds four rows of six.
    EXPECT_EQ (bytesAt (piano0, 5), hexBytes ("90 08 08 00 F0"));
    EXPECT_EQ (bytesAt (suExPiMo0, 24),
               hexBytes ("0B B0 40 00 7F F0  0B B0 0B 00 7F F0  0E E0 01 00 00 00  0B B0 01 00 00 00"));

    for (int r = 0; r < 25; ++r)
        EXPECT_EQ (rowOf (cb0, r), hexBytes (cubaseRows[r])) << "cb0 row " << r;

    EXPECT_EQ (rowOf (lv0, 25), hexBytes ("19 90 2A 7F 00 00"));
    EXPECT_EQ (rowOf (lv0, 26), hexBytes ("19 90 29 7F 00 00"));

    const char* const live23 = "19 90 30 7F 00 00";
    const char* const live24 = "19 90 31 7F 00 00";

    // Each table is paired with its 29 expected rows. The last one differs from its neighbours in
    // five more rows, given as changes by row number.
    const std::pair<const juce::uint8*, std::vector<juce::String>> tables[] = {
        { lg, modeRows (zeroRow, zeroRow) },
        { sp, modeRows (zeroRow, zeroRow) },
        { lv, modeRows (live23, live24) },
        { rp, modeRows (live23, live24) },
        { so, modeRows (live23, live24) },
        { bw, modeRows (live23, live24) },
        { rs, modeRows (live23, live24, { { 5, "19 90 59 7F 00 00" }, { 9, "19 90 60 7F 00 00" },
                                          { 11, "19 90 61 7F 00 00" }, { 13, "19 90 30 7F 00 00" },
                                          { 15, "19 90 31 7F 00 00" } }) }
    };

    for (size_t t = 0; t < std::size (tables); ++t)
        for (int r = 0; r < 29; ++r)
            EXPECT_EQ (rowOf (tables[t].first, r), hexBytes (tables[t].second[(size_t) r]))
                << "table " << t << " row " << r;
}

TEST_F (FactoryTables, FactoryImageOfTheLiveTables)
{
    // Fills the tables with a byte that the expected rows do not contain, so whatever
    // writeFactoryTables failed to restore would show in the comparisons.
    std::memset (ud, 0xAA, ud.bytes);
    std::memset (cb, 0xAA, cb.bytes);
    piano[1] = 3;
    suExPiMo[2] = 7;

    writeFactoryTables();

    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("90 08 08 00 F0"));
    EXPECT_EQ (rowOf (suExPiMo, 0), hexBytes ("0B B0 40 00 7F F0"));

    for (int r = 0; r < 25; ++r)
    {
        EXPECT_EQ (rowOf (ud, r), hexBytes (cubaseRows[r])) << r;
        EXPECT_EQ (rowOf (cb, r), hexBytes (cubaseRows[r])) << r;
        EXPECT_EQ (rowOf (nd, r), hexBytes (cubaseRows[r])) << r;
    }

    // Only lv0's last two rows survive in ud.
    EXPECT_EQ (rowOf (ud, 25), hexBytes ("19 90 2A 7F 00 00"));
    EXPECT_EQ (rowOf (ud, 26), hexBytes ("19 90 29 7F 00 00"));
}

TEST_F (FactoryTables, RowTableOfEachMode)
{
    // The position in this array is the mode number. Modes 0 and 5 share one table, so an edit
    // made for one is seen by the other.
    const juce::uint8* expected[] = { nd, cb, lg, sp, lv, nd, ud, rp, so, rs, bw };

    for (int m = 0; m < 11; ++m)
        EXPECT_EQ (arrForMoid (m), expected[m]) << m;
}

//==============================================================================
TEST_F (FactoryTables, MessageTypesAndChannelsFollowTheTables)
{
    EXPECT_EQ (Defa::getMsgType (1, 1), 9);     // the flags nibble of 0x19 is not part of the code
    // Button 1 in mode 5 gives 11, a control change, where the same button in mode 1 gives 9, a
    // note. The keys, 31, stay at 9 in mode 5 too.
    EXPECT_EQ (Defa::getMsgType (5, 1), 11);
    EXPECT_EQ (Defa::getMsgType (5, 31), 9);
    EXPECT_EQ (Defa::getMsgType (1, 34), 14);
    EXPECT_EQ (Defa::getMsgType (1, 19), 12);
    EXPECT_EQ (Defa::getMsgType (2, 24), 0);    // Logic's row 23 is empty

    // An unknown code gives empty text. Choice 3 in the selector stands for code 14, pitch bend.
    EXPECT_EQ (Defa::getMstyStr (25), "");
    EXPECT_EQ (Defa::getMstyStr (12), "program");
    EXPECT_EQ (Defa::getMstyForSel (3), 14);

    // The channel is the low nibble of the status byte plus one: 0x95 gives 6, 0xBC gives 13 and
    // 0x9F gives 16. Mode 1 still reports channel 1 for identifier 4, as its own table was not
    // touched.
    row (ud, 3)[1] = 0x95;
    row (suExPiMo, 1)[1] = 0xBC;
    piano[0] = 0x9F;
    EXPECT_EQ (Defa::getChan (6, 4), 6);
    EXPECT_EQ (Defa::getChan (1, 4), 1);
    EXPECT_EQ (Defa::getChan (3, 33), 13);
    EXPECT_EQ (Defa::getChan (3, 31), 16);

    row (nd, 0)[1] = 0x97;
    EXPECT_EQ (Defa::getChan (5, 1), 1);        // HUI buttons are on channel 1 whatever the tables hold
    EXPECT_EQ (Defa::getChan (0, 1), 8);
}

TEST_F (FactoryTables, ClockwiseFollowsTheLiveRow)
{
    EXPECT_EQ (Defa::getCwValue (6, 18), 0);

    // Identifier 18 reads row 17 of its mode's table. Changing bytes 3 and 4 there turns the
    // result to 1 for mode 6 only; mode 2 has its own table, and identifier 19 is no jog wheel.
    row (ud, 17)[3] = 0x40;
    row (ud, 17)[4] = 0x00;
    EXPECT_EQ (Defa::getCwValue (6, 18), 1);
    EXPECT_EQ (Defa::getCwValue (2, 18), 0);
    EXPECT_EQ (Defa::getCwValue (6, 19), 0);

    EXPECT_EQ (Defa::getSusValue (1, 32), 0);
    EXPECT_EQ (Defa::getSusValue (1, 33), 0);
}

TEST_F (FactoryTables, FactoryValues)
{
    struct Case { int mode, id, value; };

    // The value is the third byte of the control's row: in mode 9 identifier 6 reads row 5, where
    // 0x59 is 89, and identifier 10 reads row 9, where 0x60 is 96. Identifiers 32 to 35 read the
    // pedal and wheel rows, 0x40 giving 64 and 0x0B giving 11. Identifiers 22 and 30 have no row
    // of their own and give the same 50 as identifier 1. Mode 5's buttons count from zero instead,
    // so 19 gives 18.
    const Case cases[] = {
        { 1, 1, 50 }, { 1, 6, 86 }, { 9, 6, 89 }, { 9, 10, 96 }, { 1, 19, 0 }, { 1, 20, 60 },
        { 1, 22, 50 }, { 1, 23, 1 }, { 6, 23, 1 }, { 2, 23, 1 }, { 1, 30, 50 }, { 1, 31, 0 },
        { 1, 18, 16 }, { 1, 21, 28 }, { 1, 32, 64 }, { 1, 33, 11 }, { 1, 34, 1 }, { 1, 35, 1 },
        { 5, 1, 0 }, { 5, 2, 1 }, { 5, 19, 18 }, { 5, 20, 19 }, { 5, 18, 0 }, { 5, 21, 0 },
        { 5, 23, 0 }, { 5, 32, 64 }, { 5, 35, 1 }
    };

    for (const auto& c : cases)
        EXPECT_EQ (Defa::factoryValue (c.mode, c.id), c.value) << "mode " << c.mode << " id " << c.id;
}

//==============================================================================
TEST (ValueLists, ChoiceCountsAndReverseLookups)
{
    EXPECT_EQ (Defa::nSelsInFunc (5, 3), 0);
    EXPECT_EQ (Defa::nSelsInFunc (1, 0), 128);
    EXPECT_EQ (Defa::nSelsInFunc (9, 4), 128);
    EXPECT_EQ (Defa::nSelsInFunc2 (5, 2), 50);

    struct Case { int mode, kind, v, sel; };

    // A value without a choice gives -1. With 50 choices in mode 5 the last good value is 49; with
    // 128 in mode 1 it is 127. Kind 0 finds only 0, although its count is 128.
    const Case cases[] = {
        { 1, 2, 127, 127 }, { 1, 2, 128, -1 }, { 5, 2, 49, 49 }, { 5, 2, 50, -1 },
        { 1, 0, 0, 0 }, { 1, 0, 5, -1 }, { 5, 3, 0, -1 }
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (Defa::selForval (c.mode, c.kind, c.v), c.sel);
        EXPECT_EQ (Defa::selForval2 (c.mode, c.kind, c.v), c.sel);
        EXPECT_EQ (Defa::indexForvalue (c.mode, c.kind, c.v), c.sel);
    }

    // The reverse of getMstyForSel: code 14 leads back to choice 3, and an unknown code to -1.
    EXPECT_EQ (Defa::selForMsgType (9), 0);
    EXPECT_EQ (Defa::selForMsgType (14), 3);
    EXPECT_EQ (Defa::selForMsgType (25), -1);
    EXPECT_EQ (Defa::getValue2 (5, 1, 7), 0);
    EXPECT_EQ (Defa::getValue2 (1, 4, 7), 7);
}

TEST (ValueLists, Names)
{
    struct Case { int mode, kind, sel; const char* name; };

    // A choice outside the list, such as -1 or 128, gives empty text instead of reading past the
    // array. Mode 11 does not exist and still finds \"Play\". Leading blanks and odd spellings
    // belong to the names and have to stay as they are.
    const Case getNameCases[] = {
        { 1, 2, 50, "Flip" }, { 2, 2, 42, " Pan/Surrnd" }, { 5, 2, 18, "(nil)" }, { 5, 0, 7, "Vol.1" },
        { 1, 1, 5, "" }, { 0, 2, 50, "Flip" }, { 6, 2, 94, "Play" }, { 11, 2, 94, "Play" },
        { 5, 2, 119, "" }, { 1, 2, 115, "" }, { 1, 2, 128, "" }, { 1, 2, -1, "" },
        { 3, 2, 61, "Marker8" }, { 4, 2, 77, "Show/Hid Browser" }, { 7, 2, 85, "Normal" },
        { 8, 2, 102, ">/||" }, { 9, 2, 62, "MIDI TRACKS" }, { 10, 2, 62, " Note Editor" },
        { 10, 2, 113, "" }, { 5, 2, 118, "Bypass" }, { 5, 3, 66, "Touch.8" }
    };

    for (const auto& c : getNameCases)
        EXPECT_STREQ (Defa::getName (c.mode, c.kind, c.sel), c.name) << c.mode << "/" << c.kind << "/" << c.sel;

    struct Case3 { int mode, kind, sel, code; const char* name; };

    // In mode 6 the message code picks the list: 9 gives note names, 11 controller names, 12 and
    // 14 the placeholder \"--\", and an unknown code empty text. The other modes shown use their
    // own names for code 9.
    const Case3 getName3Cases[] = {
        { 6, 2, 64, 11, "Hold Pedal #1*(GM)" }, { 6, 2, 60, 9, " C(4)" }, { 6, 2, 5, 12, "--" },
        { 6, 2, 5, 14, "--" }, { 9, 2, 77, 9, "AUTOMATION:TOUCH" }, { 0, 2, 50, 9, "Flip" },
        { 6, 2, 5, 3, "" }, { 6, 1, 5, 9, "" }, { 5, 2, 0, 9, "Vol.1" }
    };

    for (const auto& c : getName3Cases)
        EXPECT_STREQ (Defa::getName3 (c.mode, c.kind, c.sel, c.code), c.name) << c.mode << "/" << c.sel;
}

TEST (ValueLists, NoteAndControllerNames)
{
    // A note's octave is its number divided by 12, less one: 60 is C in octave 4, and 127 is 10 *
    // 12 + 7, which is G in octave 9. Naturals carry a leading blank, so they are as wide as the
    // sharps.
    EXPECT_STREQ (note[0], " C(-1)");
    EXPECT_STREQ (note[1], "C#(-1)");
    EXPECT_STREQ (note[11], " B(-1)");
    EXPECT_STREQ (note[60], " C(4)");
    EXPECT_STREQ (note[70], "A#(4)");
    EXPECT_STREQ (note[127], " G(9)");

    EXPECT_STREQ (cc[0], "Bank MSB*(GS)");
    EXPECT_STREQ (cc[23], "Gp Control #8");
    EXPECT_STREQ (cc[79], "Sound Control #10");
    EXPECT_STREQ (cc[83], "GP Control #8");
    EXPECT_STREQ (cc[121], "Reset All Contorllers(GM)");

    int unnamed = 0;

    for (int i = 0; i < 128; ++i)
        unnamed += std::strcmp (cc[i], "--") == 0 ? 1 : 0;

    // The sum is 69, which leaves 59 of the 128 controllers with a name.
    EXPECT_EQ (unnamed, 1 + 1 + 4 + 14 + 25 + 6 + 18);

    for (int i = 0; i < 128; ++i)
    {
        EXPECT_STREQ (prog[i], "--");
        EXPECT_STREQ (pitch[i], "--");
    }

    EXPECT_STREQ (msgTypes[3], "Pitch Bend");
    EXPECT_STREQ (arrCurv[6], "Curve 7");
    // Octave shifts run from -4 at 0 to +8 at 12, so no shift sits at 4. The entry after the last
    // is empty text.
    EXPECT_STREQ (arrOcta[0], "-4");
    EXPECT_STREQ (arrOcta[12], "+8");
    EXPECT_STREQ (arrOcta[13], "");
    EXPECT_STREQ (arrTran[4], "0");
    EXPECT_STREQ (arrSus[1], "by loosening");
    EXPECT_STREQ (arrCw[1], "No");
}
