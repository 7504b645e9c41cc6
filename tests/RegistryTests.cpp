/*
 * Checks how device names turn into PIDs, PIDs into names and into upgrade PIDs, first through the
 * Product calls and then by walking the Registry tables directly. Row order carries meaning, since
 * a name belongs to the first row it matches, so the table tests turn each pattern back into
 * sample names and look up which row takes them. The expected positions and totals are written out
 * as numbers, so adding, moving or removing a row means updating them together. PID 2000 stands
 * for an unknown product and also marks the exclusion rows. Apart from the test that sets the
 * table switch, the expectations hold for the general tables.
 */
#include <gtest/gtest.h>

#include <orvik_firmware/orvik_firmware.h>
#include "support/TestContext.h"

#include <set>

namespace
{
    using namespace orvik;


    /** Names a pattern stands for: its wildcards filled in a few ways. */
    juce::StringArray instancesOf (const char* pattern)
    {
        // Three fillings for ? times two for * give up to six names: "*tonvela?3s*" yields
        // "tonvela 3s", "x tonvela 3sx" and the same pair with "_" and "-". A pattern without
        // wildcards gives the same name six times, hence the removal of duplicates. Trimming
        // matters because some callers only lower-case the result before matching.
        juce::StringArray names;

        for (auto* one : { " ", "_", "-" })
            for (auto* any : { "", "x " })
                names.add (juce::String (pattern).replace ("?", one).replace ("*", any).trim());

        names.removeDuplicates (false);
        return names;
    }

    /** Position of the first general row matching the name, as the registry tests them. */
    int firstGeneralRow (const juce::String& name)
    {
        // Both steps are needed before matching: the patterns are written in lower case, and a
        // padded name has to find the same row as a bare one. A row's second pattern may be null
        // and is passed on as it is, so Registry::matches must accept null.
        const auto lower = name.toLowerCase().trim();

        for (int i = 0; i < 54; ++i)
        {
            const auto& row = Registry::generalRows[i];

            if (Registry::matches (lower, row.pattern1) || Registry::matches (lower, row.pattern2))
                return i;
        }

        return -1;
    }

    // Builds 45 names: five models, three suffixes, and each result as written, in upper case and
    // with a port number after it, such as "Tonvela 5S VST Port 2".
    juce::StringArray plainTonvelaSNames()
    {
        juce::StringArray names;

        for (auto* model : { "3S", "4S", "5S", "6S", "8S" })
            for (auto* suffix : { " (HK III)", " VST", "" })
            {
                const auto name = juce::String ("Tonvela ") + model + suffix;
                names.add (name);
                names.add (name.toUpperCase());
                names.add (name + " Port 2");
            }

        return names;
    }

    // Decides by the product's name, so the answer depends on which name table is in force: under
    // the target device tables 133 is "Unknown" and this returns false.
    bool isTonvelaPid (int pid)
    {
        return Product::getName ((Product::PID) pid).startsWith ("Tonvela");
    }
}

//==============================================================================
TEST (ProductRegistry, PortNamesToProducts)
{
    // The pairs show how small differences change the row: "Tonvela 5S VST" gives 135 but the bare
    // "Tonvela 5S" gives 113, and "Tonvela5S (HK III)" gives 2000 because the ? in the pattern
    // needs a character between the words. Case, outer spaces and a port suffix make no
    // difference.
    const std::pair<const char*, int> cases[] = {
        { "Tonvela 5S (HK III)", 135 }, { "TONVELA 5S (HK III)", 135 }, { "  tonvela 5s (hk iii)  ", 135 },
        { "Tonvela 5S (HK III) Port 2", 135 }, { "Tonvela 5S VST", 135 }, { "Tonvela 5S", 113 },
        { "Tonvela 3S (HK III)", 133 }, { "Tonvela 8S VST", 137 }, { "Tonvela 8S", 126 }, { "Tonvela 6S", 114 },
        { "Tonvela5S (HK III)", 2000 }, { "", 2000 }, { "Microsoft GS Wavetable Synth", 2000 },
        { "Orvik firmware upgrade", 2000 }, { "Lumo 25", 20 }, { "Lumo 25 DAWPad", 2000 }, { "Tonvela Mini 25 mk2", 127 }
    };

    for (const auto& [name, pid] : cases)
        EXPECT_EQ ((int) Product::pidFromDeviceName (name), pid) << "'" << name << "'";
}

TEST (ProductRegistry, ProductValuesNamesAndMappings)
{
    EXPECT_TRUE (Product().isUnknown());
    EXPECT_FALSE (Product().isValid());
    EXPECT_TRUE (Product (133).isValid());
    EXPECT_FALSE (Product (133).isUnknown());
    EXPECT_TRUE (Product (133) == 133);
    EXPECT_EQ ((int) Product (133), 133);
    EXPECT_EQ ((Product::PID) Product (133), (Product::PID) 133);
    // Even -1 passes, so a true result doesn't promise a positive PID.
    EXPECT_TRUE (Product::validPID (-1));
    EXPECT_FALSE (Product::validPID (2000));

    EXPECT_EQ (Product::getName ((Product::PID) 133), "Tonvela 3S (Harmek III)");
    EXPECT_EQ (Product::getName ((Product::PID) 126), "Tonvela 8S");
    EXPECT_EQ (Product::getName ((Product::PID) 110), "Tonvela S");
    EXPECT_EQ (Product::getName ((Product::PID) 12345), "Unknown");
    EXPECT_EQ (Product::getName ((Product::PID) 2000), "Unknown");

    // PIDs with no upgrade PID of their own, such as 7 and 2000, come back unchanged, while 126
    // and 111 both become 110.
    const std::pair<int, int> upgrade[] = { { 126, 110 }, { 111, 110 }, { 110, 110 }, { 135, 135 }, { 137, 137 }, { 2000, 2000 }, { 7, 7 } };

    for (const auto& [pid, expected] : upgrade)
        EXPECT_EQ (pid2Upgpid (pid), expected) << pid;

    EXPECT_TRUE (eq (135, PID_TONVELA_5S_HK3));
    EXPECT_FALSE (eq (134, PID_TONVELA_5S_HK3));
    // Both ends belong to the range.
    EXPECT_TRUE (inRange (133, 133, 137));
    EXPECT_TRUE (inRange (137, 133, 137));
    EXPECT_FALSE (inRange (138, 133, 137));
}

TEST (ProductRegistry, TheTargetDeviceTablesReplaceTheGeneralOnes)
{
    // The name-table switch is the test's own context's.
    TestContext context;
    // Must stay a reference: the lookups take no context argument, so writing to a copy would
    // leave them on the old tables.
    int& g_forTargetDeviceQ = context.g_forTargetDeviceQ;
    g_forTargetDeviceQ = 1;

    for (const auto& name : plainTonvelaSNames())
        EXPECT_EQ ((int) Product::pidFromDeviceName (name), 2000) << name;

    EXPECT_EQ (Product::getName ((Product::PID) 133), "Unknown");
    EXPECT_EQ ((int) Product::pidFromDeviceName ("Orvik Hub 8"), 164);
    EXPECT_EQ (Product::getName ((Product::PID) 164), "Orvik Hub 8");

    g_forTargetDeviceQ = 2;   // anything but 1 means the general tables
    EXPECT_EQ ((int) Product::pidFromDeviceName ("Tonvela 3S (HK III)"), 133);
}

//==============================================================================
// The rows for the maker's other products are our own; these rules keep them sound.

TEST (RegistryTables, TheTonvelaSRowsStandAsGiven)
{
    // Order matters here: "tonvela 3s vst" also matches "*tonvela?3s*", so the row giving 133 has
    // to come before the one giving 111.
    const Registry::NameRow expected[] = {
        { "*tonvela?3s?vst*", "*tonvela?3s?(hk?iii)*", 133 }, { "*tonvela?4s?vst*", "*tonvela?4s?(hk?iii)*", 134 },
        { "*tonvela?5s?vst*", "*tonvela?5s?(hk?iii)*", 135 }, { "*tonvela?6s?vst*", "*tonvela?6s?(hk?iii)*", 136 },
        { "*tonvela?8s?vst*", "*tonvela?8s?(hk?iii)*", 137 }, { "*tonvela?3s*", nullptr, 111 },
        { "*tonvela?4s*", nullptr, 112 }, { "*tonvela?5s*", nullptr, 113 }, { "*tonvela?6s*", nullptr, 114 },
        { "*tonvela?8s*", nullptr, 126 }
    };

    for (int i = 0; i < 10; ++i)
    {
        const auto& row = Registry::generalRows[28 + i];
        EXPECT_STREQ (row.pattern1, expected[i].pattern1) << "row " << 29 + i;
        // A null pattern becomes an empty String, which lets rows without a second pattern be
        // compared; EXPECT_STREQ above handles null by itself.
        EXPECT_EQ (juce::String (row.pattern2), juce::String (expected[i].pattern2)) << "row " << 29 + i;
        EXPECT_EQ (row.pid, expected[i].pid);
    }

    // The plain S names are matched by these rows and by nothing before them.
    for (const auto& name : plainTonvelaSNames())
    {
        const auto row = firstGeneralRow (name);
        // The lower bound also catches a name that matches nothing, since that gives -1.
        EXPECT_GE (row, 28) << name;
        EXPECT_LE (row, 37) << name;

        for (const auto& t : Registry::targetRows)
            EXPECT_FALSE (Registry::matches (name.toLowerCase(), t.pattern)) << name;
    }
}

TEST (RegistryTables, GeneralRowsAreOrderedAndExclusionsGuardTheNextRow)
{
    int exclusions = 0, exclusionsInFirst23 = 0, exclusionsInLast4 = 0;
    std::set<int> otherTonvela;

    for (int i = 0; i < 54; ++i)
    {
        const auto& row = Registry::generalRows[i];
        ASSERT_NE (row.pattern1, nullptr) << "row " << i + 1;

        const bool exclusion = row.pid == 2000;

        if (exclusion)
        {
            ++exclusions;
            exclusionsInFirst23 += i < 23 ? 1 : 0;
            exclusionsInLast4 += i >= 50 ? 1 : 0;
            // Stops the test before the next line reads past the last row; an exclusion there
            // would have nothing to guard.
            ASSERT_LT (i + 1, 54);
            EXPECT_NE (Registry::generalRows[i + 1].pid, 2000) << "row " << i + 1;
        }

        // Zero-based positions of the other Tonvela rows, on both sides of the S rows at 28 to 37.
        // Exclusion rows pass the opposite check below, because the name of 2000 is "Unknown".
        if ((i >= 23 && i < 28) || (i >= 38 && i < 50))
        {
            EXPECT_TRUE (isTonvelaPid (row.pid)) << "row " << i + 1;
            otherTonvela.insert (row.pid);
        }
        else if (i < 28 || i >= 38)
        {
            EXPECT_FALSE (isTonvelaPid (row.pid)) << "row " << i + 1;
        }

        for (auto* pattern : { row.pattern1, row.pattern2 })
        {
            if (pattern == nullptr)
                continue;

            for (const auto& name : instancesOf (pattern))
            {
                // Every name a row stands for reaches that row: nothing earlier takes it.
                EXPECT_EQ (firstGeneralRow (name), i) << "'" << name << "' of row " << i + 1;

                // An exclusion row takes its names away from the row right after it.
                if (exclusion)
                {
                    const auto& guarded = Registry::generalRows[i + 1];
                    EXPECT_TRUE (Registry::matches (name.toLowerCase(), guarded.pattern1)
                                 || Registry::matches (name.toLowerCase(), guarded.pattern2)) << name;
                }
            }
        }
    }

    EXPECT_EQ (exclusions, 8);
    EXPECT_EQ (exclusionsInFirst23, 7);
    EXPECT_EQ (exclusionsInLast4, 1);
    // The two ranges hold 5 + 12 = 17 rows, so 17 distinct PIDs means no two of them share one.
    EXPECT_EQ (otherTonvela.size(), 17u);
}

TEST (RegistryTables, TargetDevicesNamesAndGroups)
{
    std::set<int> targetPids;

    for (int i = 0; i < 16; ++i)
    {
        const auto& row = Registry::targetRows[i];
        ASSERT_NE (row.pattern, nullptr);
        targetPids.insert (row.pid);

        for (const auto& name : instancesOf (row.pattern))
        {
            int first = -1;

            for (int j = 0; j < 16 && first < 0; ++j)
                if (Registry::matches (name.toLowerCase(), Registry::targetRows[j].pattern))
                    first = j;

            // Compares PIDs and not positions, unlike the general table's test: 16 rows share 11
            // PIDs, so an earlier row may take the name if it leads to the same product.
            EXPECT_EQ (Registry::targetRows[first].pid, row.pid) << name;
        }
    }

    EXPECT_EQ (targetPids, std::set<int> (std::begin (Registry::specialPids), std::end (Registry::specialPids)));
    EXPECT_EQ (targetPids.size(), 11u);

    std::set<juce::String> targetNames;

    for (const auto& n : Registry::targetNames)
    {
        EXPECT_TRUE (targetPids.count (n.pid) == 1);
        targetNames.insert (n.name);
    }

    EXPECT_EQ (targetNames.size(), 10u);

    std::set<int> namedPids;
    int otherTonvelaNames = 0;

    for (const auto& n : Registry::generalNames)
    {
        ASSERT_NE (n.name, nullptr);
        // The insert reports false for a PID already present, so a second name for one PID fails
        // here.
        EXPECT_TRUE (namedPids.insert (n.pid).second) << n.pid;
        const auto isS = (n.pid >= 110 && n.pid <= 114) || n.pid == 126 || (n.pid >= 133 && n.pid <= 137);
        otherTonvelaNames += (! isS && juce::String (n.name).startsWith ("Tonvela")) ? 1 : 0;
    }

    EXPECT_EQ (namedPids.size(), 50u);
    EXPECT_EQ (otherTonvelaNames, 17);
    EXPECT_EQ (Product::getName ((Product::PID) 2000), "Unknown");

    // Every PID a row gives has a name.
    for (const auto& row : Registry::generalRows)
        EXPECT_TRUE (row.pid == 2000 || namedPids.count (row.pid) == 1) << row.pid;

    // No Tonvela product is in either group.
    for (int pid : namedPids)
    {
        if (isTonvelaPid (pid))
        {
            EXPECT_FALSE (specialPidQ (pid)) << pid;
            EXPECT_FALSE (blhostP (pid)) << pid;
        }
    }

    // Counts the PIDs in the blhost group that lie outside the special group.
    EXPECT_EQ ((int) std::count_if (std::begin (Registry::blhostPids), std::end (Registry::blhostPids),
                                    [] (int p) { return blhostP (p) && ! specialPidQ (p); }), 2);
}

TEST (RegistryTables, UpgradeRequestAddresses)
{
    std::set<int> further, targets;
    int tonvelaKeys = 0;

    for (const auto& m : Registry::upgradeMappings)
    {
        const bool sFamily = (m.pid >= 110 && m.pid <= 114) || m.pid == 126;

        // The plain S models share upgrade PID 110 and are left out of the tallies below, which
        // cover the remaining mappings.
        if (sFamily)
        {
            EXPECT_EQ (m.upgradePid, 110);
            continue;
        }

        further.insert (m.pid);
        targets.insert (m.upgradePid);
        tonvelaKeys += isTonvelaPid (m.pid) ? 1 : 0;
    }

    EXPECT_EQ (further.size(), 11u);
    EXPECT_EQ (targets.size(), 5u);
    EXPECT_EQ (tonvelaKeys, 1);

    // Unlike the plain S models, these five keep their own PID.
    for (int pid = 133; pid <= 137; ++pid)
        EXPECT_EQ (pid2Upgpid (pid), pid);
}
