// The catalogue, the reachability test and downloads, against the firmware server stand-in.

#include <gtest/gtest.h>

#include "support/FirmwareServerStandIn.h"
#include "support/TestTiming.h"

namespace
{
    using orvik::Product;

    class Catalogue : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            folder.createDirectory();
            // The two entries for 133 stand on either side of the one for 135, so both the
            // filtering and the order can be checked.
            writeCatalogue (FirmwareServerStandIn::catalogue ({
                { "133", "Tonvela 3S (Harmek III)", "1.05", "fw/tonvela_3s_harmek_iii_v1.05.bin" },
                { "135", "Tonvela 5S (Harmek III)", "1.02", "fw/tonvela_5s_harmek_iii_v1.02.bin" },
                { "133", "Tonvela 3S (Harmek III)", "1.10", "fw/tonvela_3s_harmek_iii_v1.10.bin" } }));

            folder.getChildFile ("fw").createDirectory();
            image.setSize (1536);

            // Gives 1, 8, 15 and so on, cut to one byte. As 7 is odd, each run of 256 bytes holds
            // every byte value once, zero included, so a transfer that treated the image as text
            // would show up.
            for (size_t i = 0; i < image.getSize(); ++i)
                image[i] = (char) (i * 7 + 1);

            folder.getChildFile ("fw/image.bin").replaceWithData (image.getData(), image.getSize());
        }

        void TearDown() override    { folder.deleteRecursively(); }

        void writeCatalogue (const juce::String& text)
        {
            folder.getChildFile ("firmware.xml").replaceWithText (text);
        }

        /** Runs a fetch and times it. */
        juce::Result fetch (int pid, juce::ValueTree& tree, double& ms)
        {
            // The time covers the whole fetch: the reachability attempts as well as the reading of
            // the catalogue.
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto result = Product::fetchAvailableFirmwares (pid, tree);
            ms = juce::Time::getMillisecondCounterHiRes() - start;
            return result;
        }

        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vask-catalogue", {}, false) };
        juce::MemoryBlock image;
    };

    // Lists the versions in child order, so comparing the result checks order and count together.
    juce::StringArray versionsOf (const juce::ValueTree& tree)
    {
        juce::StringArray v;

        for (const auto& c : tree)
            v.add (c["version"].toString());

        return v;
    }
}

TEST_F (Catalogue, KeepsTheProductsEntriesInOrder)
{
    FirmwareServerStandIn server (folder);
    ASSERT_TRUE (server.isRunning());

    // Starts with a type, a property and a child that must all be gone afterwards: a successful
    // fetch replaces the tree and does not merge into it.
    juce::ValueTree tree ("old", { { "x", 1 } });
    tree.appendChild (juce::ValueTree ("stale"), nullptr);
    double ms = 0;

    ASSERT_TRUE (fetch (133, tree, ms).wasOk());
    EXPECT_EQ (tree.getType().toString(), "firmwares");
    EXPECT_FALSE (tree.hasProperty ("x"));
    EXPECT_EQ (versionsOf (tree), juce::StringArray ({ "1.05", "1.10" }));
    EXPECT_EQ (tree.getChild (1)["fw"].toString(), "fw/tonvela_3s_harmek_iii_v1.10.bin");

    // nothing is cached: each fetch asks again
    ASSERT_TRUE (fetch (135, tree, ms).wasOk());
    EXPECT_EQ (versionsOf (tree), juce::StringArray ({ "1.02" }));
    // Two fetches, each with at least one reachability request and one catalogue read, make four
    // or more.
    EXPECT_GE (server.getRequests().size(), 4);
    EXPECT_TRUE (server.getRequests().contains ("/firmware.xml"));
}

TEST_F (Catalogue, EntriesWithoutAPidAndProductsWithoutEntries)
{
    // The first item has no pid and the second has one that is not a number. Both count as 0, so
    // asking for product 0 returns the two of them.
    writeCatalogue (R"(<list><item name="a" version="1.0" fw="a.bin"/><item pid="x" name="b" version="1.1" fw="b.bin"/><item pid="137" name="c"/></list>)");
    FirmwareServerStandIn server (folder);
    juce::ValueTree tree;
    double ms = 0;

    ASSERT_TRUE (fetch (0, tree, ms).wasOk());
    EXPECT_EQ (versionsOf (tree), juce::StringArray ({ "1.0", "1.1" }));

    // A readable catalogue without a match is an error, yet the tree is still replaced, by the
    // bare root element. This differs from a server or parsing fault, which leaves the caller's
    // tree alone.
    EXPECT_EQ (fetch (134, tree, ms).getErrorMessage(), "No firmware matches in the server, please try again manually!");
    EXPECT_TRUE (tree.isValid());
    EXPECT_EQ (tree.getType().toString(), "list");
    EXPECT_EQ (tree.getNumChildren(), 0);
}

TEST_F (Catalogue, UnknownProductsAskNothing)
{
    FirmwareServerStandIn server (folder);
    juce::ValueTree tree ("untouched");
    double ms = 0;

    // The product is checked before the network is used, so the request list stays empty and the
    // tree keeps its old content.
    for (int pid : { 2000, -1 })
        EXPECT_EQ (fetch (pid, tree, ms).getErrorMessage(), "Cannot fetch firmware details for Unknown product");

    EXPECT_EQ (tree.getType().toString(), "untouched");
    EXPECT_TRUE (server.getRequests().isEmpty());
}

TEST_F (Catalogue, ADocumentThatIsNotWholeText)
{
    // Bytes that are not UTF-8, or that hold a zero, and empty bodies never reach the parser: the framework's
    // text handling would read past such text.
    const juce::String good = FirmwareServerStandIn::catalogue ({ { "135", "Tonvela 5S (Harmek III)", "1.05", "fw/a.bin" } });
    // The bad bytes go in just ahead of the product name, inside otherwise sound XML, so they
    // alone decide the outcome. This is a character index that is used below as a byte offset, and
    // the two agree only while the text ahead of the name is plain ASCII.
    const auto cut = good.indexOf ("Tonvela");

    // Nor do characters in a longer form than their shortest, surrogate halves or numbers beyond
    // the last character.
    for (const std::string bad : { std::string ("\xed\xff\xff"), std::string ("1.0\xe5" "5"), std::string (1, '\0'),
                                   std::string ("\xc1\x85"), std::string ("\xe0\x81\x81"), std::string ("\xed\xa0\x80"),
                                   std::string ("\xf4\x90\x80\x80") })
    {
        juce::MemoryBlock body;
        body.append (good.toRawUTF8(), (size_t) cut);
        // Appended by length and not as a C string, because one of the cases is a single zero
        // byte.
        body.append (bad.data(), bad.size());
        body.append (good.toRawUTF8() + cut, good.getNumBytesAsUTF8() - (size_t) cut);

        // A new tree for each case, so a change made by one cannot hide in the next.
        juce::ValueTree tree ("untouched");
        EXPECT_EQ (orvik::Product::readCatalogue (body, 135, tree).getErrorMessage(), "Error connecting to server");
        EXPECT_EQ (tree.getType().toString(), "untouched");
    }

    juce::ValueTree tree ("untouched");
    EXPECT_EQ (orvik::Product::readCatalogue ({}, 135, tree).getErrorMessage(), "Error connecting to server");
    EXPECT_EQ (tree.getType().toString(), "untouched");

    // The same text without the inserted bytes is accepted, which shows that the refusals above
    // were due to those bytes.
    ASSERT_TRUE (orvik::Product::readCatalogue (juce::MemoryBlock (good.toRawUTF8(), good.getNumBytesAsUTF8()), 135, tree).wasOk());
    EXPECT_EQ (tree.getNumChildren(), 1);

    // A byte-order mark in front is skipped; an element left open is refused.
    juce::MemoryBlock marked ("\xef\xbb\xbf", 3);
    marked.append (good.toRawUTF8(), good.getNumBytesAsUTF8());
    ASSERT_TRUE (orvik::Product::readCatalogue (marked, 135, tree).wasOk());
    EXPECT_EQ (tree.getNumChildren(), 1);

    // Cuts the text at its last closing tag, so the root element is never closed while everything
    // before it stays intact.
    const auto open = good.upToLastOccurrenceOf ("</", false, false);
    juce::ValueTree untouched ("untouched");
    EXPECT_EQ (orvik::Product::readCatalogue (juce::MemoryBlock (open.toRawUTF8(), open.getNumBytesAsUTF8()), 135, untouched).getErrorMessage(),
               "Error connecting to server");
    EXPECT_EQ (untouched.getType().toString(), "untouched");
}

TEST_F (Catalogue, TwoProductsHaveACatalogueOfTheirOwn)
{
    EXPECT_TRUE (orvik::Network::catalogueUrl (164).toString (false).endsWith ("/firmware-special.xml"));
    EXPECT_TRUE (orvik::Network::catalogueUrl (135).toString (false).endsWith ("/firmware.xml"));

    int special = 0;

    // Scans 0 to 2099 and expects exactly two hits, so a third product that slipped into the
    // special catalogue would be noticed.
    for (int pid = 0; pid < 2100; ++pid)
        special += orvik::Network::usesSpecialCatalogue (pid) ? 1 : 0;

    EXPECT_EQ (special, 2);

    // A failure here would send one of these products to the wrong catalogue address.
    for (int pid = 110; pid <= 137; ++pid)
        EXPECT_FALSE (orvik::Network::usesSpecialCatalogue (pid));
}

TEST_F (Catalogue, EveryServerFaultEndsWithItsMessageInTime)
{
    struct Case { const char* mode; const char* message; double boundMs; };

    // The time-outs involved: three 2000 ms reachability attempts, or the catalogue read's
    // own time-out after one successful test. Far longer means a wait is missing.
    const Case cases[] = {
        { "404",     "The firmware server is currently unavailable.", 3 * 2000.0 },
        { "500",     "The firmware server is currently unavailable.", 3 * 2000.0 },
        { "not-xml", "Error connecting to server",                    2000.0 + orvik::Network::catalogueTimeoutMs },
        { "short",   "Error connecting to server",                    2000.0 + orvik::Network::catalogueTimeoutMs },
        { "stall",   "Error connecting to server",                    2000.0 + orvik::Network::catalogueTimeoutMs },
        { "silent",  "The firmware server is currently unavailable.", 3 * 2000.0 },
    };

    for (const auto& c : cases)
    {
        // A new server for each mode, so the request count checked below belongs to this case
        // alone.
        FirmwareServerStandIn server (folder, c.mode);
        ASSERT_TRUE (server.isRunning());
        juce::ValueTree tree ("untouched");
        double ms = 0;

        const auto result = fetch (133, tree, ms);
        EXPECT_EQ (result.getErrorMessage(), c.message) << c.mode;
        EXPECT_LT (ms, testing_time::hangBoundMs (c.boundMs)) << c.mode;
        // Whatever the fault, the caller's tree must come through unchanged.
        EXPECT_EQ (tree.getType().toString(), "untouched") << c.mode;

        if (juce::String (c.mode) == "404")
            EXPECT_EQ (server.getRequests().size(), 3) << "three attempts";
    }
}

TEST_F (Catalogue, ADownloadIsWholeOrNothing)
{
    FirmwareServerStandIn server (folder);
    const auto url = juce::URL (server.getBaseUrl() + "fw/image.bin");
    const auto target = folder.getChildFile ("downloaded.bin");

    // No time-out is passed here, so this also covers the default one.
    ASSERT_TRUE (orvik::Network::downloadToFile (url, target).wasOk());
    juce::MemoryBlock got;
    target.loadFileAsData (got);
    EXPECT_EQ (got, image);

    // A failed download never leaves anything that could pass for firmware.
    target.replaceWithText ("previous");

    for (auto* mode : { "404", "500", "short", "stall" })
    {
        ASSERT_TRUE (server.setMode (mode));
        const auto start = juce::Time::getMillisecondCounterHiRes();
        // The time-out is set to 1000 ms, which is also the base for the bound on the next line.
        EXPECT_TRUE (orvik::Network::downloadToFile (url, target, 1000).failed()) << mode;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, testing_time::hangBoundMs (1000.0)) << mode;
        // Checked after each mode, so the earlier file must survive four failed downloads in a
        // row.
        EXPECT_EQ (target.loadFileAsString(), "previous") << mode;
    }

    ASSERT_TRUE (server.setMode ("normal"));
    // Here the target does not exist beforehand, and a failure must not create it, not even as an
    // empty file.
    EXPECT_TRUE (orvik::Network::downloadToFile (juce::URL (server.getBaseUrl() + "fw/none.bin"), folder.getChildFile ("none.bin")).failed());
    EXPECT_FALSE (folder.getChildFile ("none.bin").exists());
    // An empty URL has to come back as a failed result too.
    EXPECT_TRUE (orvik::Network::downloadToFile (juce::URL(), folder.getChildFile ("none.bin")).failed());
}

TEST_F (Catalogue, ADownloadFromAServerThatNeverAnswers)
{
    FirmwareServerStandIn server (folder, "silent");
    const auto target = folder.getChildFile ("silent.bin");
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The server gives no answer at all, so only the 1000 ms time-out can end the call. The target
    // must not exist afterwards.
    EXPECT_TRUE (orvik::Network::downloadToFile (juce::URL (server.getBaseUrl() + "fw/image.bin"), target, 1000).failed());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, testing_time::hangBoundMs (1000.0));
    EXPECT_FALSE (target.exists());
}
