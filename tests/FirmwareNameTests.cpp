/*
 * Checks the rules that tie firmware file names to products and pick a download from a catalogue.
 * Tables of inputs and expected results run through the name check, the model lookup and the
 * version reader, and small value trees stand in for catalogues. One test reads scripts from the
 * source tree, so that tree must be present when the tests run. The last test changes the shared
 * table of keyboard models and restores it, so the other tests see the usual rows.
 */
#include <gtest/gtest.h>

#include <orvik_firmware/orvik_firmware.h>

#include <cstdlib>
#include <cstring>
#include <set>

using namespace orvik;

TEST (FirmwareFiles, NamesThatFitTheProduct)
{
    struct Case { const char* name; unsigned int pid; bool accepted; };

    // The same name can pass for one product and fail for another: "tonvela_5s_v1.0" fits 113 but
    // not 135, which wants harmek_iii or vst before the version. Ids 2000 and 7 take any text.
    const Case cases[] = {
        { "tonvela_5s_harmek_iii_v1.05", 135, true },
        { "tonvela_8s_harmek_iii_v1.05", 135, true },   // the model digit is not tested
        { "tonvela_5s_vst_v1.0", 135, true },
        { "tonvela_5s_harmek_iii", 135, false },
        { "tonvela_5s_v1.0", 135, false },
        { "TONVELA_5S_HARMEK_III_V1", 133, true },
        { "tonvela_5s_v1.0", 113, true },
        { "tonvela_5s_harmek_iii_v1.05", 113, false },
        { "tonvela_5s_vst_v1.0", 113, false },
        { "tonvela_5", 113, false },
        { "anything at all", 2000, true },
        { "anything at all", 7, true },
        { "lumo_25_v2.0", 20, true },
        { "lumo_49_v2.0", 20, false },
        { "orvik_wavexl_1.2", 167, true },
        { "tonvela_mini_v1.0", 115, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidFmwName (c.name, c.pid), c.accepted) << c.name << " for " << c.pid;
}

TEST (FirmwareFiles, TheModelANameCarries)
{
    // The model may stand after other text, in mixed case and with spaces, as in "old-tonvela 3s
    // vst v1.bin". A result of 0 means that no model was recognised.
    const std::pair<const char*, int> cases[] = {
        { "tonvela_5s_harmek_iii_v1.09.bin", 135 }, { "Tonvela_6S_Harmek_III_v1.09.bin", 136 },
        { "old-tonvela 3s vst v1.bin", 133 },       { "tonvela_8s_harmek_iii_v2.bin", 137 },
        { "tonvela_7s_harmek_iii_v1.bin", 0 },      { "tonvela_5s_other.bin", 0 },
        { "firmware.bin", 0 },                      { "tonvela", 0 },
    };

    for (const auto& [name, pid] : cases)
        EXPECT_EQ (orvik::modelNamedInFirmwareName (name), pid) << name;
}

TEST (FirmwareFiles, TheOtherProductsGroups)
{
    std::set<int> pids;
    int patterns = 0, tonvelaGroups = 0;

    for (const auto& group : firmwareNameGroups)
    {
        // insert().second is false for an id already in the set, so a product listed in two groups
        // fails here.
        EXPECT_TRUE (pids.insert (group.pid).second) << group.pid;

        // The S models must stay out of this table.
        const auto isS = (group.pid >= 110 && group.pid <= 114) || group.pid == 126 || (group.pid >= 133 && group.pid <= 137);
        EXPECT_FALSE (isS) << group.pid;
        EXPECT_NE (group.pid, 2000);

        int n = 0;

        // Unused pattern slots are null, so the non-null ones are counted rather than the size of
        // the list.
        for (auto* p : group.patterns)
            n += p != nullptr ? 1 : 0;

        EXPECT_GE (n, 1);
        EXPECT_LE (n, 3);
        patterns += n;
        tonvelaGroups += Product::getName ((Product::PID) group.pid).startsWith ("Tonvela") ? 1 : 0;
    }

    // These totals are exact: adding or removing a group or a pattern means changing them too.
    EXPECT_EQ (pids.size(), 25u);
    EXPECT_EQ (patterns, 31);
    EXPECT_EQ (tonvelaGroups, 2);
}

TEST (FirmwareFiles, VersionsReadFromTexts)
{
    // A digit must come before the point, so ".5" and "x.5" read as 0. Reading stops at a second
    // point: "V1.2.3" gives 1.2.
    const std::pair<const char*, float> cases[] = {
        { "1.05", 1.05f }, { ".5", 0.0f }, { "", 0.0f }, { "V1.2.3", 1.2f }, { "1.10", 1.1f }, { "12.3", 12.3f }, { "10.00", 10.0f }, { "v2.00", 2.0f },
        { "fw/tonvela_5s_harmek_iii_V1.05.bin", 1.05f }, { "x.5", 0.0f }, { "none", 0.0f }
    };

    for (const auto& [text, value] : cases)
        EXPECT_FLOAT_EQ (getNameStringVersionFloat (text), value) << text;

    // Versions compare as decimal numbers, not part by part: "1.10" reads as 1.1 and so ranks
    // below "1.9".
    EXPECT_LT (getNameStringVersionFloat ("1.10"), getNameStringVersionFloat ("1.9"));
}

// What the stand-in servers offer for download, the program also takes when the same file is
// given by hand.
TEST (FirmwareFiles, TheStandInsServeNamesTheNameRuleAccepts)
{
    const juce::File source (VASK_SOURCE_DIR);
    int names = 0;

    for (const auto* script : { "scripts/simulate", "tests/cli/test_cli.py" })
    {
        auto text = source.getChildFile (script).loadFileAsString();

        // Searching again from at + 1 moves past the match just handled, including one skipped by
        // the continue below.
        for (auto at = text.indexOfIgnoreCase ("tonvela_"); at >= 0; at = text.indexOfIgnoreCase (at + 1, "tonvela_"))
        {
            const auto end = text.indexOf (at, ".bin");

            // With no ".bin" within 40 characters, the match is taken for other text and not for a
            // file name.
            if (end < 0 || end - at > 40)
                continue;

            const auto name = text.substring (at, end);
            ++names;
            EXPECT_TRUE (isValidFmwName (name.toLowerCase(), 135) || isValidFmwName (name.toLowerCase(), 133)) << script << ": " << name;
        }
    }

    // A script that can't be read gives empty text and no names, so without this minimum the test
    // would pass having checked nothing.
    EXPECT_GE (names, 3);
}

TEST (FirmwareFiles, TheNewestEntryAndDownloadAddresses)
{
    auto catalogue = [] (std::initializer_list<std::pair<const char*, const char*>> entries)
    {
        juce::ValueTree tree ("firmwares");

        for (const auto& [version, fw] : entries)
            tree.appendChild (juce::ValueTree ("firmware", { { "version", version }, { "fw", fw } }), nullptr);

        return tree;
    };

    EXPECT_EQ (getFirstMaxVerFwNameFromVtree (catalogue ({ { "1.10", "a.bin" }, { "1.9", "b.bin" } })), "b.bin");
    // On equal versions the first entry wins.
    EXPECT_EQ (getFirstMaxVerFwNameFromVtree (catalogue ({ { "1.05", "a.bin" }, { "1.05", "b.bin" } })), "a.bin");
    // An empty version reads as 0, yet a sole entry is still chosen.
    EXPECT_EQ (getFirstMaxVerFwNameFromVtree (catalogue ({ { "", "a.bin" } })), "a.bin");
    // As text "10.00" would sort before "2.00"; as numbers it is the newer.
    EXPECT_EQ (getFirstMaxVerFwNameFromVtree (catalogue ({ { "2.00", "a.bin" }, { "10.00", "b.bin" } })), "b.bin");
    EXPECT_EQ (getFirstMaxVerFwNameFromVtree (catalogue ({ { "1.05", "a.bin" }, { "1.06", "b.bin" } })), "b.bin");
    EXPECT_EQ (FirmwareVersion::newestIn (catalogue ({ { "1.05", "a.bin" }, { "1.07", "b.bin" }, { "1.06", "c.bin" } })), 1);
    EXPECT_EQ (getFirstMaxVerFwNameFromVtree (catalogue ({})), "");

    const auto three = catalogue ({ { "1.0", "fw/one.bin" }, { "1.1", "fw/two.bin" }, { "1.2", "" } });
    EXPECT_EQ (firmwareDownloadUrl (three, 1).toString (false), FirmwareServer::getBaseUrl() + "fw/two.bin");
    // An entry with an empty fw gives the bare base address, while an index outside the list, -1
    // or 3 here, gives an empty URL.
    EXPECT_EQ (firmwareDownloadUrl (three, 2).toString (false), FirmwareServer::getBaseUrl());
    EXPECT_TRUE (firmwareDownloadUrl (three, -1).isEmpty());
    EXPECT_TRUE (firmwareDownloadUrl (three, 3).isEmpty());
}

TEST (FirmwareFiles, AKeyboardModelRowBringsItsNameRule)
{
    // A model that is not made: one row, and the name check knows it at once (a product the
    // rule did not name used to take any name at all).
    auto& table = KeyboardModels::table();
    // This must be a copy taken before push_back, since table is a reference to the shared list.
    const auto models = table;
    table.push_back ({ 139, "7S", "Tonvela 7S (Harmek III)", "kbd6_png", 73 });
    // The destructor puts the saved rows back however the test ends, so the made-up model 139
    // doesn't reach later tests.
    struct PutBack { std::vector<KeyboardModel>& table; const std::vector<KeyboardModel> models;
                     ~PutBack() { table = models; } } putBack { table, models };

    struct Case { const char* name; bool accepted; };

    const Case cases[] = {
        { "tonvela_7s_harmek_iii_v1.07.bin", true },
        { "tonvela_7s_vst_v1.0.bin", true },
        { "tonvela_7s_v1.07.bin", false },          // the S model before Harmek III
        { "lumo_25_v2.0.bin", false },
        { "anything at all", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isValidFmwName (c.name, 139), c.accepted) << c.name;

    // The refusal text shows an example name built for the new row, so it too follows the table.
    EXPECT_TRUE (notMatchingFirmwareText ("anything at all", 139).contains ("tonvela_7s_harmek_iii_v1.07.bin"));

    // And the S models before it still tell its names from theirs.
    EXPECT_FALSE (isValidFmwName ("tonvela_7s_harmek_iii_v1.07.bin", 113));
}
