/*
 * Saves and loads mapping files through a Zelmo object and checks three things against each other:
 * the tree of modes it holds, the global byte tables, and the file on disk. The tables are shared
 * by all Zelmo objects here, so tests take a TableImage of them before a load and compare after
 * it, or call writeFactoryTables to start again from known bytes. A typical test writes a map by
 * hand, opens it, then reads back the current mode, the control properties and the table rows.
 * Failed loads must leave both tree and tables as they were.
 */
#include "support/Workspaces.h"
#include "support/Hex.h"
#include "MappingFindings.h"

#include <cstring>

namespace
{
    /** Every byte of the live tables, to prove a load changed exactly what it should. */
    struct TableImage
    {
        // Copies the tables as they are at this moment, so where an image is constructed matters:
        // it has to come after the edits or mode switch that count as the starting point, and
        // before the load under test.
        TableImage()
        {
            // Each size is taken from the member, not from the live table, so the arrays declared
            // below decide how much is compared.
            std::memcpy (p, piano, sizeof (p));
            std::memcpy (s, suExPiMo, sizeof (s));
            std::memcpy (u, ud, sizeof (u));
            std::memcpy (c, cb, sizeof (c));
            std::memcpy (n, nd, sizeof (n));
        }

        bool operator== (const TableImage& o) const
        {
            // The members are all byte arrays, so the struct has no padding and comparing it as
            // one block compares table bytes alone. A member of a wider type could add padding
            // with indeterminate content and make equal tables differ.
            return std::memcmp (this, &o, sizeof (TableImage)) == 0;
        }

        // These sizes must not exceed those of the live tables, or the constructor would read past
        // their end; a smaller size would leave the last bytes of a table unchecked.
        juce::uint8 p[8], s[32], u[176], c[176], n[176];
    };

    // Rows count from 0 and controls from 1, so control 20 is udRow (19). The pedals have a table
    // of their own that begins with control 32, which makes control 33 pedalRow (1).
    std::vector<juce::uint8> udRow (int r)          { return bytesAt (ud + r * rowSize, rowSize); }
    std::vector<juce::uint8> pedalRow (int r)       { return bytesAt (suExPiMo + r * rowSize, rowSize); }

    class MappingFiles : public WorkspaceTest
    {
    protected:
        void SetUp() override
        {
            // The base fixture is set up first and torn down last, so the folder exists only while
            // the workspace of the base does.
            WorkspaceTest::SetUp();
            folder.createDirectory();
        }

        void TearDown() override
        {
            folder.deleteRecursively();
            WorkspaceTest::TearDown();
        }

        // An existing file of the same name is replaced, and whether the write succeeded is not
        // reported to the caller.
        juce::File write (const juce::String& name, const juce::String& text)
        {
            auto f = folder.getChildFile (name);
            f.replaceWithText (text);
            return f;
        }

        /** A map file by hand: the given controls inside a root with the given mode. */
        juce::File mapFile (const juce::String& mode, const juce::String& controls)
        {
            // The file name is fixed, so each call overwrites the map of the call before it: open
            // one before making the next. Mode and controls go in unescaped, so the caller passes
            // text that is already valid XML.
            return write ("hand.vask", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map mode=\"" + mode
                                           + "\" name=\"x\"><controls>" + controls + "</controls></map>\n");
        }

        // The name is picked when the fixture is constructed, but nothing is created on disk until
        // SetUp. Picking a name not yet in use keeps leftovers of another run out of the tests.
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vask-files", {}, false) };
    };
}

TEST_F (MappingFiles, SavedFileFormat)
{
    // No mode is chosen here, so the test also pins that a new Zelmo starts on the Cubase map.
    Zelmo z;
    const auto file = folder.getChildFile ("cubase.vask");
    ASSERT_TRUE (z.saveCurrentMapping (file).wasOk());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_FALSE (text.contains ("DOCTYPE"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "map");
    EXPECT_EQ (xml->getStringAttribute ("mode"), "Cubase");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Cubase (MCP)");
    ASSERT_NE (xml->getChildByName ("controls"), nullptr);
    // Every control is written, including those still at their factory values: a saved map is
    // complete, not a list of differences.
    EXPECT_EQ (xml->getChildByName ("controls")->getNumChildElements(), 35);

    const auto* pedal = xml->getChildByName ("controls")->getChildByAttribute ("id", "32");
    ASSERT_NE (pedal, nullptr);
    EXPECT_EQ (pedal->getStringAttribute ("kind"), "pedal-and-wheel");
    EXPECT_EQ (pedal->getStringAttribute ("value"), "64");
    EXPECT_EQ (pedal->getStringAttribute ("sustain"), "0");

    // Saving replaces an existing file and changes nothing in the workspace.
    const auto before = treeText (z.getModes());
    // The file from the first save is still there, so this second save takes the path that
    // replaces an existing file.
    ASSERT_TRUE (z.saveCurrentMapping (file).wasOk());
    EXPECT_EQ (treeText (z.getModes()), before);
}

// The edits are made twice, once in the tree and once in the tables, because this test bypasses
// the setters that would do both. The save reads the edited map, the tables are then put back to
// factory bytes, and the load has to rebuild the edited bytes from the file alone.
TEST_F (MappingFiles, EditedKeysAndPedalsRoundTrip)
{
    Zelmo z;
    auto map = z.getCurrentMap();

    // What the editor's setters write for a few edits.
    auto keys = map.getControlById (31);
    // The bytes are not always the property values. The channel is stored from 0 in the low half
    // of the status byte, so channel 4 gives 0x90 + 3 = 0x93, and the transposition is stored with
    // 4 added, so 6 becomes 10. Curve and octave are stored as they are.
    keys.setProperty (Tags::cvva, 3, nullptr);        piano[3] = 3;
    keys.setProperty (Tags::ocva, 12, nullptr);       piano[1] = 12;
    keys.setProperty (Tags::tranva, 6, nullptr);      piano[2] = 10;
    keys.setProperty (Tags::chan, 4, nullptr);        piano[0] = 0x93;

    const int values[] = { 66, 7, 2, 74 };

    for (int id = 32; id <= 35; ++id)
    {
        map.getControlById (id).setProperty (Tags::value, values[id - 32], nullptr);
        // Byte 2 of a row holds the value. With rows of six bytes, control 33 is row 1, so its 7
        // goes to byte 1 * 6 + 2 = 8.
        suExPiMo[(id - 32) * rowSize + 2] = (juce::uint8) values[id - 32];
    }

    map.getControlById (32).setProperty (Tags::susva, 1, nullptr);
    // Sustain swaps the two bytes after the value in the first pedal row: 7F 00 when it is 1, 00
    // 7F when it is 0.
    suExPiMo[3] = 0x7F;
    suExPiMo[4] = 0x00;

    const TableImage edited;
    const auto file = folder.getChildFile ("edited.vask");
    ASSERT_TRUE (z.saveCurrentMapping (file).wasOk());

    // Without this reset the edited bytes would still be in the tables, and the comparison would
    // pass even if the load wrote nothing.
    writeFactoryTables();
    ASSERT_TRUE (z.openFile (file).wasOk());

    EXPECT_TRUE (TableImage() == edited);
    const auto reloaded = z.getCurrentMap().getControlById (31);
    // Properties set by the editor are ints, while those read from XML are strings. Code that
    // reads a map has to cope with both, so the type is pinned here along with the value.
    EXPECT_TRUE (reloaded[Tags::ocva].isString());
    EXPECT_EQ (reloaded[Tags::ocva].toString(), "12");
    EXPECT_EQ (reloaded[Tags::tranva].toString(), "6");
    EXPECT_EQ (z.getCurrentMap().getControlById (35)[Tags::value].toString(), "74");
}

TEST_F (MappingFiles, FactoryMapsLoadBackWithoutChangingAByte)
{
    for (int mode : { 1, 5, 6, 9 })
    {
        Zelmo z;
        z.setCtMode (CtMode (mode));
        const auto file = folder.getChildFile ("factory" + juce::String (mode) + ".vask");
        ASSERT_TRUE (z.saveCurrentMapping (file).wasOk());

        // Taken after the mode switch, so bytes the switch itself may have written count as the
        // starting point and the load alone is judged.
        const TableImage factory;
        ASSERT_TRUE (z.openFile (file).wasOk());
        EXPECT_TRUE (TableImage() == factory) << "mode " << mode;
        EXPECT_EQ ((int) z.getCurrentCtMode(), mode);
    }
}

TEST_F (MappingFiles, ALoadReplacesTheMapOfItsModeInPlace)
{
    Zelmo z;
    z.setPID (orvik::PID_TONVELA_4S_HK3);
    // The workspace is put on another mode than the file's, so that ending on mode 9 shows the
    // load switched to it.
    z.setCtMode (CtMode (2));
    const auto file = mapFile ("Reason", R"(<control id="6" type="note" chan="1" value="90"/>)");

    ASSERT_TRUE (z.openFile (file).wasOk());
    EXPECT_EQ (z.getModes().getNumChildren(), 11);
    EXPECT_EQ (z.getModes().getChild (9)[Tags::name].toString(), "x");
    EXPECT_EQ ((int) z.getCurrentCtMode(), 9);
    // Two ValueTrees are equal when they refer to the same node, not when their contents match.
    // This shows that the current map is the node inside the modes tree, so edits to it reach what
    // is saved.
    EXPECT_EQ (z.getCurrentMap().getState(), z.getModes().getChild (9));
    EXPECT_EQ (z.getModes()[Tags::current].toString(), "Reason");
    EXPECT_EQ ((int) z.getPID(), 134);   // the product comes from the workspace, not the file

    // A document of another kind is no map, whatever it holds.
    const auto other = write ("other.xml", "<settings><controls/></settings>");
    EXPECT_EQ (z.openFile (other).getErrorMessage(),
               "Could not load mapping data: " + other.getFullPathName().quoted() + " is not a mapping file: its root element is <settings>.");
    EXPECT_EQ ((int) z.getCurrentCtMode(), 9);
    EXPECT_EQ (z.getModes().getNumChildren(), 11);
}

TEST_F (MappingFiles, AMapForAModeTheWorkspaceLacksIsAppended)
{
    // The stored workspace holds a single map, so the position of a map in the tree is not its
    // mode number: Bitwig is mode 10 but becomes child 1. Look maps up by mode, not by index.
    writeSettingsValue (R"(<modes current="Logic"><map mode="Logic"/></modes>)");
    Zelmo z;
    z.restoreSettings();

    ASSERT_TRUE (z.openFile (mapFile ("Bitwig", "")).wasOk());
    EXPECT_EQ (z.getModes().getNumChildren(), 2);
    EXPECT_EQ (z.getModes().getChild (1)[Tags::mode].toString(), "Bitwig");
    EXPECT_EQ ((int) z.getCurrentCtMode(), 10);
    EXPECT_EQ ((int) z.getPID(), 0);   // no product was ever chosen
}

TEST_F (MappingFiles, KeysPedalsAndUserDefinedRows)
{
    // The same controls are loaded in two modes to show which tables each one writes. Control 20
    // is a button, so its row may change in User Defined mode alone; the keys and control 33 are
    // written in Pro Tools as well.
    Zelmo z;
    const auto keysAndPedals = R"(<control id="31" chan="2" curve="3" octave="12" transposition="6"/>
                                  <control id="33" type="note" chan="2" value="20"/>
                                  <control id="20" type="cc" chan="3" value="61"/>)";

    // Pro Tools: the keys record and pedal rows, no User Defined row.
    const TableImage factory;
    z.setCtMode (CtMode (juce::String ("Pro Tools")));
    const auto factoryPedal2 = pedalRow (2);
    ASSERT_TRUE (z.openFile (mapFile ("Pro Tools", keysAndPedals)).wasOk());
    // Channel 2 gives 91, octave 12 gives 0C, transposition 6 gives 6 + 4 = 0A and curve 3 gives
    // 03; the closing F0 does not come from the file.
    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("91 0C 0A 03 F0"));
    EXPECT_EQ (pedalRow (1), hexBytes ("09 91 14 00 7F F0"));
    EXPECT_EQ (bytesAt (ud, 176), bytesAt (factory.u, 176));

    // A pedal the file does not list keeps its factory values.
    EXPECT_EQ (pedalRow (2), factoryPedal2);

    // User Defined: the buttons' rows too, settings bytes untouched; a button the file does
    // not list keeps its factory row.
    writeFactoryTables();
    // The reset clears what the Pro Tools load wrote, and row 4 is read after it so that the
    // expected bytes are factory ones. Row 4 belongs to control 5, which the file does not list.
    const auto factoryRow4 = udRow (4);
    ASSERT_TRUE (z.openFile (mapFile ("User Defined", keysAndPedals)).wasOk());
    EXPECT_EQ (udRow (19), hexBytes ("1B B2 3D 00 40 00"));
    EXPECT_EQ (udRow (4), factoryRow4);
    EXPECT_EQ ((int) z.getCurrentCtMode(), 6);
}

TEST_F (MappingFiles, UserDefinedLoadSkipsTheHiddenTwinOfControlOne)
{
    Zelmo z;
    // Control 22 comes second in the file and differs in type, channel and value. If it were
    // written to row 0 too, it would overwrite control 1 there; the row has to keep channel 5 (B4)
    // and value 33 (21).
    ASSERT_TRUE (z.openFile (mapFile ("User Defined", R"(<control id="1" type="cc" chan="5" value="33"/>
                                                         <control id="22" type="note" chan="1" value="50"/>)")).wasOk());
    EXPECT_EQ (udRow (0), hexBytes ("1B B4 21 7F 00 00"));
}

TEST_F (MappingFiles, MissingKeysSettingsMeanTheFactorySettings)
{
    Zelmo z;
    // Put values into the octave, transposition and curve bytes that differ from the factory ones,
    // so that a load which merely skipped absent attributes would leave them behind and fail.
    piano[1] = 15;
    piano[2] = 5;
    piano[3] = 6;
    ASSERT_TRUE (z.openFile (mapFile ("Cubase", R"(<control id="31" kind="piano" type="note" chan="1" value="0"/>)")).wasOk());
    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("90 08 08 00 F0"));

    // A first run in which no product was ever chosen: the next transfer carries product 0.
    EXPECT_EQ ((int) z.getPID(), 0);
}

TEST_F (MappingFiles, SustainAndClockwiseSettingsAreApplied)
{
    // Control 18 is set to 1 and control 20 to 0, so both directions are covered: 40 00 for
    // clockwise 1 and 00 40 for 0. The Logic load comes first because its row 17 must still show
    // 00 40 although the file says 1.
    Zelmo z;
    const auto controls = R"(<control id="32" type="cc" chan="1" value="64" sustain="1"/>
                             <control id="18" type="cc" chan="1" value="16" clockwise="1"/>
                             <control id="20" type="cc" chan="1" value="60" clockwise="0"/>)";

    ASSERT_TRUE (z.openFile (mapFile ("Logic", controls)).wasOk());
    EXPECT_EQ (pedalRow (0), hexBytes ("0B B0 40 7F 00 F0"));
    EXPECT_EQ (udRow (17), hexBytes ("1B B0 10 00 40 00"));   // only User Defined rows take the direction

    ASSERT_TRUE (z.openFile (mapFile ("User Defined", controls)).wasOk());
    EXPECT_EQ (udRow (17), hexBytes ("1B B0 10 40 00 00"));
    EXPECT_EQ (udRow (19), hexBytes ("1B B0 3C 00 40 00"));
    EXPECT_EQ (Defa::getCwValue (6, 18), 1);

    // Loads sustain 0 over the sustain 1 left by the previous load, so the swap back is shown to
    // be written and not just left at its factory state.
    ASSERT_TRUE (z.openFile (mapFile ("User Defined", R"(<control id="32" type="cc" value="64" sustain="0"/>)")).wasOk());
    EXPECT_EQ (pedalRow (0), hexBytes ("0B B0 40 00 7F F0"));
}

TEST_F (MappingFiles, OutOfRangeNumbersNeverSpillIntoOtherFields)
{
    Zelmo z;
    // Each number is limited before it is packed into a byte. Channel 17 would otherwise add 16 to
    // B0 and give C0, another kind of message, and 200 would set the top bit of a data byte.
    // Limited, they become BF and 7F. Text that is no number counts as too low, giving channel 1
    // and value 0, and an unknown type becomes a note.
    ASSERT_TRUE (z.openFile (mapFile ("User Defined", R"(
        <control id="2" type="cc" chan="17" value="200"/>
        <control id="3" type="pitch" chan="0" value="-1"/>
        <control id="4" type="program" chan="-40" value="1000000"/>
        <control id="5" type="bogus" chan="twelve" value="x"/>
        <control id="31" chan="99" curve="9" octave="300" transposition="-7"/>
        <control id="34" type="pitch" chan="16" value="128"/>)")).wasOk());

    EXPECT_EQ (udRow (1), hexBytes ("1B BF 7F 7F 00 00"));
    EXPECT_EQ (udRow (2), hexBytes ("1E E0 00 7F 00 00"));
    EXPECT_EQ (udRow (3), hexBytes ("1C C0 7F 7F 00 00"));
    EXPECT_EQ (udRow (4), hexBytes ("19 90 00 7F 00 00"));
    // Channel 99 is held at 16 (9F), octave 300 at 16 (10), transposition -7 at 0, stored as 04,
    // and curve 9 at 6.
    EXPECT_EQ (bytesAt (piano, 5), hexBytes ("9F 10 04 06 F0"));
    EXPECT_EQ (pedalRow (2), hexBytes ("0E EF 7F 00 00 00"));
}

TEST_F (MappingFiles, BadFilesFailAndChangeNothing)
{
    Zelmo z;
    z.setCtMode (CtMode (4));
    const auto before = treeText (z.getModes());
    const TableImage tables;

    // Exists on disk, so external.vask below is refused although the file its DOCTYPE names could
    // be read.
    const auto secret = write ("secret.txt", "<control id=\"31\" octave=\"4\"/>");

    // Opened 200000 times and never closed: a parser that recursed once per element without a
    // limit could exhaust the stack before it noticed the missing end tags.
    const auto deep = juce::String::repeatedString ("<controls>", 200000);

    // Well-formed, but nested far deeper than any map.
    const auto nestedOpen = juce::String::repeatedString ("<a>", 70);
    const auto nestedClose = juce::String::repeatedString ("</a>", 70);

    juce::MemoryBlock garbage;

    // The multiplier is odd, so each run of 256 bytes holds every byte value once, and the content
    // is the same in every run of the test.
    for (int i = 0; i < 4096; ++i)
        garbage.append (std::array<char, 1> { (char) ((i * 7919) & 0xFF) }.data(), 1);

    const auto garbageFile = folder.getChildFile ("garbage.vask");
    garbageFile.replaceWithData (garbage.getData(), garbage.getSize());

    // "E" written in two bytes instead of one: the framework would read the name one way and
    // write it back shorter.
    const auto overlong = folder.getChildFile ("overlong.vask");
    const char overlongBytes[] = "<\xc1\x85ml mode=\"Reaper\"/>";
    // The final null of the literal is left out, since it would be one more byte in the file. The
    // two bytes C1 85 decode to 0x45, the letter E.
    overlong.replaceWithData (overlongBytes, sizeof (overlongBytes) - 1);

    // growing.vask is within the size limit as it stands, but each quote is written back as
    // &quot;, six bytes for one, so a quarter of the limit would be saved as one and a half times
    // the limit. In repeated64.vask the framework reads base64:chan as another chan property, so
    // the names clash only once decoded. /dev/zero never ends, so reading has to stop by itself.
    const juce::File files[] = {
        folder.getChildFile ("missing.vask"),
        write ("empty.vask", ""),
        write ("plain.vask", "Reaper, all buttons on channel 2"),
        write ("truncated.vask", "<?xml version=\"1.0\"?>\n<map mode=\"Reaper\"><controls><control id=\"1\" cha"),
        write ("deep.vask", "<map mode=\"Reaper\">" + deep),
        write ("nested.vask", "<map mode=\"Reaper\">" + nestedOpen + nestedClose + "</map>"),
        write ("external.vask", "<?xml version=\"1.0\"?>\n<!DOCTYPE map SYSTEM \"" + secret.getFullPathName()
                                     + "\">\n<map mode=\"Reaper\"><controls>&x;</controls></map>"),
        write ("entity.vask", "<!DOCTYPE map [<!ENTITY a \"&a;&a;\">]><map mode=\"&a;\"/>"),
        write ("reference.vask", "<?xml version=\"1.0\"?>\n<map mode=\"Reaper\">T&#x"),    // read past the end
        write ("instruction.vask", "<?xml version=\"1.0\"?>\n<map mode=\"Reaper\"><?x?>text</map>"),   // parsing never ended
        write ("unclosed.vask", "<map mode=\"Reaper\""),                     // the framework takes it as a map
        write ("unended.vask", "<map mode=\"Reaper\"><controls></map>"),
        write ("oversized.vask", "<map mode=\"Reaper\" name=\"" + juce::String::repeatedString ("n", Zelmo::maxMappingFileBytes) + "\"/>"),
        write ("growing.vask", "<map mode=\"Reaper\" name='" + juce::String::repeatedString ("\"", Zelmo::maxMappingFileBytes / 4) + "'/>"),
        // A property named twice: the map would be loaded as one mode and saved as another.
        write ("repeated.vask", "<map mode=\"User \" mode=\"User \"/>"),
        write ("repeated64.vask", "<map mode=\"Reaper\"><controls><control id=\"1\" chan=\"2\" base64:chan=\"" + juce::MemoryBlock ("3", 1).toBase64Encoding() + "\"/></controls></map>"),
        garbageFile,
        overlong,
        folder,
        juce::File ("/dev/zero")
    };

    // All files go to the same Zelmo, and tree, tables and mode are compared once after the loop,
    // so a change made by any of them would show there.
    for (const auto& f : files)
    {
        const auto result = z.openFile (f);
        EXPECT_TRUE (result.failed()) << f.getFileName();
        EXPECT_TRUE (result.getErrorMessage().startsWith ("Could not load mapping data: ")) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (f.getFullPathName().quoted())) << result.getErrorMessage();
    }

    EXPECT_EQ (treeText (z.getModes()), before);
    EXPECT_TRUE (TableImage() == tables);
    EXPECT_EQ ((int) z.getCurrentCtMode(), 4);
}

TEST_F (MappingFiles, ASaveThatCannotBeWrittenFailsAndKeepsTheOldFile)
{
    Zelmo z;
    // A path below a regular file cannot be created whatever rights the user has, so the failure
    // also occurs when the tests run as root, where a read-only folder would not stop the write.
    const auto blocker = folder.getChildFile ("not-a-folder");
    blocker.replaceWithText ("x");
    const auto inside = blocker.getChildFile ("map.vask");
    EXPECT_EQ (z.saveCurrentMapping (inside).getErrorMessage(),
               "Failed to write mapping file: " + inside.getFullPathName().quoted() + " could not be written: not a directory.");
    EXPECT_EQ (z.saveCurrentMapping (folder).getErrorMessage(),
               "Failed to write mapping file: " + folder.getFullPathName().quoted() + " was not written: it is a folder, not a regular file.");
    EXPECT_TRUE (folder.isDirectory());
}

TEST_F (MappingFiles, EverySpellingOfAModeLoadsAsThatModesOneMap)
{
    // The mode as the file names it, the map it becomes.
    const std::pair<const char*, int> cases[] = { { "<map mode=\"reason\">", 1 }, { "<map mode=\" Reason \">", 9 }, { "<map>", 1 } };

    // Spaces around the name are dropped but case counts: " Reason " is mode 9, while "reason" is
    // unknown and, like a missing mode, falls back to mode 1.
    for (const auto& [root, mode] : cases)
    {
        Zelmo z;
        const auto file = write ("spelt.vask", juce::String (root) + R"(<controls><control id="4" type="cc" chan="3" value="9"/></controls></map>)");
        ASSERT_TRUE (z.openFile (file).wasOk()) << root;
        EXPECT_EQ ((int) z.getCurrentCtMode(), mode) << root;
        ASSERT_TRUE (z.getCurrentMap().getState().isValid()) << root;
        // The map must carry the mode's own spelling, not the file's. If " Reason " stayed in the
        // tree, a later lookup by name could miss it and append a second map; the count of 11
        // below guards against that.
        EXPECT_EQ (z.getCurrentMap().getState()[Tags::mode].toString(), CtMode (mode).getSlug()) << root;

        // Edits land in it and are saved; a later file of the same mode replaces it.
        z.getCurrentMap().getControlById (4).setProperty (Tags::value, 10, nullptr);
        const auto saved = folder.getChildFile ("saved.vask");
        ASSERT_TRUE (z.saveCurrentMapping (saved).wasOk()) << root;
        EXPECT_TRUE (saved.loadFileAsString().contains ("value=\"10\"")) << root;
        ASSERT_TRUE (z.openFile (mapFile (CtMode (mode).getSlug(), "")).wasOk()) << root;
        EXPECT_EQ (z.getModes().getNumChildren(), 11) << root;
    }
}

TEST_F (MappingFiles, WhatLoadsComesBackAfterARestart)
{
    // The name fills the file nearly to the limit, with 4096 bytes left for the markup around it,
    // so the largest maps that load must also survive being stored in the settings.
    const auto length = Zelmo::maxMappingFileBytes - 4096;
    const auto big = write ("big.vask", "<map mode=\"Reason\" name=\"" + juce::String::repeatedString ("n", length) + "\"><controls/></map>");

    {
        // The block ends this object's life before the next one restores, so the second sees
        // stored settings and nothing held in memory.
        Zelmo z;
        ASSERT_TRUE (z.openFile (big).wasOk());
    }

    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 9);
    EXPECT_EQ (z.getCurrentMap().getState()[Tags::name].toString().length(), length);
    EXPECT_EQ (z.getModes().getNumChildren(), 11);
}

TEST_F (MappingFiles, AByteOrderMarkIsSkipped)
{
    const auto file = folder.getChildFile ("marked.vask");
    const std::string text = "\xef\xbb\xbf<map mode=\"Reason\"><controls/></map>";
    // Written as raw bytes so that the three bytes of the mark reach the file exactly as given.
    file.replaceWithData (text.data(), text.size());

    Zelmo z;
    ASSERT_TRUE (z.openFile (file).wasOk());
    EXPECT_EQ ((int) z.getCurrentCtMode(), 9);
}

TEST_F (MappingFiles, TheBytesInMemoryAreTheBytesOfTheFile)
{
    Zelmo z;
    z.setCtMode (CtMode (4));
    const auto file = folder.getChildFile ("saved.vask");
    ASSERT_TRUE (z.saveCurrentMapping (file).wasOk());

    juce::MemoryBlock bytes, onDisk;
    ASSERT_TRUE (z.currentMappingBytes (bytes).wasOk());
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_EQ (bytes, onDisk);

    // Moves away from mode 4 first; otherwise the check after openMapping would hold even if the
    // load did nothing.
    z.setCtMode (CtMode (1));
    ASSERT_TRUE (z.openMapping (bytes).wasOk());
    EXPECT_EQ ((int) z.getCurrentCtMode(), 4);
    EXPECT_EQ (z.openMapping ({}).getErrorMessage(), "Could not load mapping data: the mapping data is not a mapping file: it is empty.");
}

TEST_F (MappingFiles, NumbersOutsideTheirRangeAreBroughtIntoItOnceOnLoadAndNamed)
{
    Zelmo z;
    ASSERT_TRUE (z.openFile (mapFile ("User Defined", R"(<control id="4" type="cc" chan="99" value="300"/>
                                                         <control id="5" type="cc" chan="0" value="-4"/>
                                                         <control id="6" type="cc" chan="3" value="x"/>
                                                         <control id="7" type="cc" chan="2" value="12"/>
                                                         <control id="32" type="cc" chan="16" value="127" sustain="5"/>)")).wasOk());
    // Control 7 is within range and so is not named. Control 4 is wrong in two attributes yet is
    // listed once.
    EXPECT_EQ (z.controlsBroughtIntoRange(), juce::Array<int> ({ 4, 5, 6, 32 }));

    // The map, what is sent and what is saved all hold the same numbers.
    const auto map = z.getCurrentMap();
    EXPECT_EQ (map.getControlById (4)[Tags::chan].toString() + "/" + map.getControlById (4)[Tags::value].toString(), "16/127");
    EXPECT_EQ (map.getControlById (5)[Tags::chan].toString() + "/" + map.getControlById (5)[Tags::value].toString(), "1/0");
    EXPECT_EQ (map.getControlById (6)[Tags::value].toString(), "0");
    EXPECT_EQ ((int) map.getControlById (32)[Tags::susva], 1);
    // userDefinedRow takes the control's number, unlike udRow above, which takes the row: control
    // 4 is userDefinedRow (4) but udRow (3). Channel 16 is stored as 15.
    EXPECT_EQ (z.tables().userDefinedRow (4)[1] & 0x0F, 15);
    EXPECT_EQ (z.tables().userDefinedRow (4)[2], 127);

    const auto saved = folder.getChildFile ("saved.vask");
    ASSERT_TRUE (z.saveCurrentMapping (saved).wasOk());
    const auto text = saved.loadFileAsString();
    EXPECT_FALSE (text.contains ("\"99\"") || text.contains ("\"300\"") || text.contains ("\"-4\"")) << text;

    // A file within range changes nothing and names nothing.
    ASSERT_TRUE (z.openFile (saved).wasOk());
    // The list describes the latest load alone, so the four controls named by the first load must
    // be gone.
    EXPECT_TRUE (z.controlsBroughtIntoRange().isEmpty());
}

TEST_F (MappingFiles, TheFindingsOfALoadNameWhatTheEditorBroughtIntoRangeAndWithWhat)
{
    // The editor names the controls it brought into range; the findings name the same ones,
    // each attribute with the value read and the value the map then holds.
    Zelmo z;
    // The twenty-digit numbers do not fit a 64-bit integer. They have to end at the near limit, 16
    // and 0, and not wrap round to some number that happens to be in range. Attributes a control
    // does not have, such as the channel of control 9, give no finding.
    const auto file = mapFile ("User Defined", R"(<control id="4" type="cc" chan="99" value="300"/>
                                                  <control id="6" type="cc" chan="3" value="x"/>
                                                  <control id="7" type="cc" chan="2" value="12"/>
                                                  <control id="8" chan="99999999999999999999"/>
                                                  <control id="9" value="-99999999999999999999"/>
                                                  <control id="32" sustain="5"/>)");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_TRUE (z.openMapping (bytes).wasOk());

    juce::Array<int> named;
    juce::StringArray said;

    for (const auto& finding : findingsOfLoad (bytes, z.getCurrentMap()))
    {
        // Findings come one per attribute but the editor's list has one entry per control, so the
        // two of control 4 are merged before the lists are compared, order included.
        named.addIfNotAlreadyThere (finding.control);
        said.add (juce::String (finding.control) + " " + finding.attribute + " " + finding.read + " " + finding.used);
        EXPECT_EQ (z.getCurrentMap().getControlById (finding.control)[juce::Identifier (finding.attribute)].toString(), finding.used);
    }

    EXPECT_EQ (named, z.controlsBroughtIntoRange());
    EXPECT_EQ (said, juce::StringArray ({ "4 chan 99 16", "4 value 300 127", "6 value x 0", "8 chan 99999999999999999999 16",
                                          "9 value -99999999999999999999 0", "32 sustain 5 1" }));
}
