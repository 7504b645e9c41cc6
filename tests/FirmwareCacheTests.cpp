// What is kept of the firmware server's answers: which images stay, which is offered, and
// that nothing damaged is ever handed out.

#include <gtest/gtest.h>

#include <orvik_core/orvik_core.h>

namespace
{
    using orvik::FirmwareCache;

    // FirmwareCache is called through static functions here, so the folder on disk is the one
    // state the tests have in common. It is deleted before a test as well as after, since files
    // left by a run that was stopped would count among the kept images and change what is offered.
    class Cache : public ::testing::Test
    {
    protected:
        void SetUp() override       { FirmwareCache::getFolder().deleteRecursively(); }
        void TearDown() override    { FirmwareCache::getFolder().deleteRecursively(); }

        // Two seeds that differ by less than 256 give blocks that differ at every position, so the
        // same size with another seed stands for changed content.
        static juce::MemoryBlock bytes (int size, int seed)
        {
            juce::MemoryBlock b ((size_t) size);

            for (int i = 0; i < size; ++i)
                b[(size_t) i] = (char) (i * 31 + seed);

            return b;
        }

        static juce::Time daysAgo (int days)
        {
            return juce::Time::getCurrentTime() - juce::RelativeTime::days (days);
        }

        static juce::StringArray names (const std::vector<FirmwareCache::Image>& images)
        {
            juce::StringArray n;

            for (const auto& i : images)
                n.add (i.fileName);

            return n;
        }

        static juce::File imageFolder (int pid)
        {
            return FirmwareCache::getFolder().getChildFile ("images/" + juce::String (pid));
        }
    };
}

TEST_F (Cache, KeepsTheTwoMostRecentlyFetchedAndOffersTheHighestVersion)
{
    ASSERT_TRUE (FirmwareCache::keepImage (135, "fw/a_v1.05.bin", "1.05", bytes (600, 1), daysAgo (3)).wasOk());
    ASSERT_TRUE (FirmwareCache::keepImage (135, "fw/b_v1.5.bin", "1.5", bytes (600, 2), daysAgo (2)).wasOk());
    // Fetched nine days ago, before the three images of 135, yet still there below: the limit of
    // two is counted per product.
    ASSERT_TRUE (FirmwareCache::keepImage (133, "fw/other_v1.00.bin", "1.00", bytes (600, 3), daysAgo (9)).wasOk());
    ASSERT_TRUE (FirmwareCache::keepImage (135, "fw/c_v1.10.bin", "1.10", bytes (600, 4), daysAgo (1)).wasOk());

    // 1.10 reads as 1.1, as the catalogue's newest is chosen.
    EXPECT_EQ (names (FirmwareCache::findImages (135)), juce::StringArray ({ "b_v1.5.bin", "c_v1.10.bin" }));
    EXPECT_EQ (FirmwareCache::newestImage (135)->fileName, "b_v1.5.bin");
    // The third image kept for 135 pushes out the one fetched three days ago, and its file goes
    // from the disk as well as from the list.
    EXPECT_FALSE (imageFolder (135).getChildFile ("a_v1.05.bin").exists());
    EXPECT_EQ (names (FirmwareCache::findImages (133)), juce::StringArray ({ "other_v1.00.bin" }));

    // The same name fetched again replaces its entry and counts as the most recent.
    ASSERT_TRUE (FirmwareCache::keepImage (135, "b_v1.5.bin", "1.5", bytes (700, 5)).wasOk());
    const auto images = FirmwareCache::findImages (135);
    ASSERT_EQ (images.size(), 2u);
    EXPECT_EQ (images[0].size, 700);
    EXPECT_EQ (images[0].sha256, FirmwareCache::sha256Of (bytes (700, 5)));
    // keepImage was given no time for this one, and the description carries today's date: leaving
    // the time out means fetched now.
    EXPECT_EQ (images[0].describe(), "Tonvela 5S (Harmek III) firmware 1.5, downloaded on "
                                         + juce::Time::getCurrentTime().formatted ("%Y-%m-%d"));

    juce::MemoryBlock read;
    EXPECT_TRUE (FirmwareCache::readImage (images[0], read).wasOk());
    EXPECT_EQ (read, bytes (700, 5));
}

TEST_F (Cache, NamesThatAreNotPlainImageFilesAreNotKept)
{
    for (const auto* name : { "", "..", "fw/", "notes.txt", ".bin", "fw/.hidden.bin", "a:b.bin" })
        EXPECT_TRUE (FirmwareCache::keepImage (135, name, "1.0", bytes (10, 0)).failed()) << name;

    // Only the last part of a path counts: nothing lands outside the product's folder.
    ASSERT_TRUE (FirmwareCache::keepImage (135, "fw/../../../escaped.bin", "1.0", bytes (10, 0)).wasOk());
    // Followed literally from images/135, the path goes into fw and then three steps up, which
    // ends in the cache folder itself; the next check looks exactly there.
    EXPECT_TRUE (imageFolder (135).getChildFile ("escaped.bin").existsAsFile());
    EXPECT_FALSE (FirmwareCache::getFolder().getChildFile ("escaped.bin").exists());
    EXPECT_TRUE (FirmwareCache::keepImage (135, "x.bin", "1.0", {}).failed());
}

TEST_F (Cache, DamagedEntriesAreRemovedNeverHandedOut)
{
    // apply is given the image file; its description is the sibling with .meta.xml added to the
    // whole name, so d_v2.00.bin has d_v2.00.bin.meta.xml.
    struct Damage { const char* what; std::function<void (const juce::File& image)> apply; };
    const Damage damages[] = {
        { "description is not XML",     [] (const juce::File& f) { f.getSiblingFile (f.getFileName() + ".meta.xml").replaceWithText ("<keptImage"); } },
        { "description missing",        [] (const juce::File& f) { f.getSiblingFile (f.getFileName() + ".meta.xml").deleteFile(); } },
        { "image cut short",            [] (const juce::File& f) { f.replaceWithData ("abc", 3); } },
        { "image missing",              [] (const juce::File& f) { f.deleteFile(); } },
        { "description of another one", [] (const juce::File& f)
          {
              auto d = f.getSiblingFile (f.getFileName() + ".meta.xml");
              // Still well-formed XML, but it now names e_v2.00.bin beside the image d_v2.00.bin,
              // so parsing alone would not show the damage.
              d.replaceWithText (d.loadFileAsString().replace ("d_v2.00.bin", "e_v2.00.bin"));
          } },
    };

    for (const auto& damage : damages)
    {
        FirmwareCache::getFolder().deleteRecursively();
        ASSERT_TRUE (FirmwareCache::keepImage (135, "d_v2.00.bin", "2.00", bytes (900, 7)).wasOk());
        damage.apply (imageFolder (135).getChildFile ("d_v2.00.bin"));

        EXPECT_FALSE (FirmwareCache::newestImage (135).has_value()) << damage.what;
        // The lookup above does the removing, so the files are counted after it. Zero means that
        // the undamaged half of the pair is gone too.
        EXPECT_EQ (imageFolder (135).getNumberOfChildFiles (juce::File::findFiles), 0) << damage.what;
    }

    // Bytes changed in place, the size kept: found by the hash when read, then deleted.
    ASSERT_TRUE (FirmwareCache::keepImage (135, "d_v2.00.bin", "2.00", bytes (900, 7)).wasOk());
    const auto kept = FirmwareCache::newestImage (135);
    ASSERT_TRUE (kept.has_value());
    // Seed 8 instead of 7 changes all 900 bytes and leaves the length alone, so a check of the
    // size finds nothing.
    kept->file.replaceWithData (bytes (900, 8).getData(), 900);

    juce::MemoryBlock read;
    const auto result = FirmwareCache::readImage (*kept, read);
    EXPECT_EQ (result.getErrorMessage(), "The kept firmware file \"d_v2.00.bin\" was damaged and has been deleted.");
    // A caller that overlooks the failed result still gets no damaged bytes.
    EXPECT_TRUE (read.isEmpty());
    EXPECT_FALSE (kept->file.exists());
    EXPECT_FALSE (FirmwareCache::newestImage (135).has_value());
}

TEST_F (Cache, CataloguesAreKeptWholeOrNotAtAll)
{
    const juce::String document ("<firmwares><firmware pid=\"135\" version=\"1.05\" fw=\"fw/x.bin\"/></firmwares>");
    const juce::MemoryBlock body (document.toRawUTF8(), document.getNumBytesAsUTF8());

    FirmwareCache::keepCatalogue ("firmware.xml", body);
    FirmwareCache::keepCatalogue ("../firmware.xml", body);
    const auto kept = FirmwareCache::findCatalogue ("firmware.xml");
    ASSERT_TRUE (kept.has_value());
    EXPECT_EQ (kept->body, body);
    EXPECT_LT (std::abs ((juce::Time::getCurrentTime() - kept->fetched).inSeconds()), 60.0);
    // Unlike an image name, which is cut to its last part, a catalogue name with a path in it
    // finds nothing afterwards.
    EXPECT_FALSE (FirmwareCache::findCatalogue ("../firmware.xml").has_value());

    juce::ValueTree tree ("firmwares");
    juce::Time fetched;
    ASSERT_TRUE (orvik::Product::readKeptCatalogue (135, tree, fetched).wasOk());
    EXPECT_EQ (tree.getNumChildren(), 1);
    EXPECT_EQ (fetched, kept->fetched);

    auto file = FirmwareCache::getFolder().getChildFile ("catalogues/firmware.xml");
    // 9.05 is as long as 1.05 and the XML stays well formed, so the change shows neither in the
    // size nor in parsing. The first lookup afterwards finds it and deletes the file, which leaves
    // readKeptCatalogue nothing to read.
    file.replaceWithText (document.replace ("1.05", "9.05"));
    EXPECT_FALSE (FirmwareCache::findCatalogue ("firmware.xml").has_value());
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (orvik::Product::readKeptCatalogue (135, tree, fetched).failed());
}
