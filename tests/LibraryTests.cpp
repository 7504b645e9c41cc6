// The library of kept maps and the backup of the whole keyboard: files in a folder of the
// test's own, read back with every check; the library's dialog driven by keys and clicks.

#include <gtest/gtest.h>

#include "support/WindowsOnOwnDisplay.h"

#include "KeyboardBackup.h"
#include "LibraryComponent.h"
#include "support/EditorFixture.h"
#include "support/TextFits.h"
#include "support/TestContext.h"

#include <deque>

namespace juce
{
    // What a failed comparison of names prints.
    inline void PrintTo (const StringArray& names, std::ostream* out)     { *out << names.joinIntoString (" | ").quoted(); }
}

namespace
{
    /** The bytes a map is saved as: how two maps are compared. */
    juce::String textOf (const juce::ValueTree& map)
    {
        // The map is saved to memory with the same writer that makes its file, so two maps count
        // as equal when their files would hold the same bytes.
        juce::MemoryBlock bytes;
        // An EXPECT, as gtest's ASSERT macros return without a value and so cannot stand in a
        // function that returns one. After a failure the test goes on with whatever the block
        // holds.
        EXPECT_TRUE (MappingFiles::bytesOf (map, bytes).wasOk());
        return bytes.toString();
    }

    /** A factory map of a mode with one control's channel changed, so maps can be told apart. */
    juce::ValueTree mapOfMode (CtMode mode, int channel = 1)
    {
        // A ValueTree is a handle on shared nodes, so setting the property on the child found here
        // changes map itself. The changed control is the first child of the controls, which later
        // tests read back as getControl (0) or as the control with id 1. The null pointer means
        // that no undo step is recorded.
        auto map = Maps::factoryMapFor (mode);
        map.getChildWithName (Tags::controls).getChild (0).setProperty (Tags::chan, channel, nullptr);
        return map;
    }

    // Keeps the order of the entries, so a comparison with a list of names checks the sorting too.
    // Factory entries are left out unless asked for, which lets most tests name just the maps they
    // kept themselves.
    juce::StringArray namesOf (const std::vector<MapLibrary::Entry>& entries, bool withFactory = false)
    {
        juce::StringArray names;

        for (const auto& e : entries)
            if (withFactory || ! e.factory)
                names.add (e.name);

        return names;
    }

    /** Answers the seam's questions from a queue: each text prompt takes the next text (none:
        cancelled), each yes/no question the next answer (none: yes); what was asked is kept. */
    struct LibraryAnswers : public EditorAnswers
    {
        // The question is noted before the queue is looked at, so a cancelled prompt is noted as
        // well. The text offered for editing goes in square brackets at the end, as in "Rename
        // Map: The new name of "Studio": [Studio]".
        std::optional<juce::String> answerText (orvik::Dialogs::Kind, const juce::String& title, const juce::String& text,
                                                const juce::String& offered) override
        {
            asked.add (title + ": " + text + " [" + offered + "]");

            // A test that queues no text has thereby chosen Cancel. An empty optional in the queue
            // does the same for one prompt, with further answers after it.
            if (texts.empty())
                return std::nullopt;

            const auto answer = texts.front();
            texts.pop_front();
            return answer;
        }

        bool answerMessage (orvik::Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool isQuestion) override
        {
            // The base class gets the message too, but what it answers is dropped: the queue below
            // decides.
            EditorAnswers::answerMessage (kind, title, text, isQuestion);
            (isQuestion ? asked : told).add (title + ": " + text);

            // A plain message returns before the queue is touched, so the queued answers stay
            // matched to the questions. A question without a queued answer gets yes, so a test
            // that wants a No must queue it.
            if (! isQuestion || yesNo.empty())
                return true;

            const auto answer = yesNo.front();
            yesNo.pop_front();
            return answer;
        }

        std::deque<std::optional<juce::String>> texts;
        std::deque<bool> yesNo;
        juce::StringArray asked, told;
    };

    // Gives each test an empty library in a folder of its own, besides the workspace that the
    // tests take from EditorFixture.
    class Library : public EditorFixture
    {
    protected:
        // The random name keeps test runs at the same time out of each other's files. The folder
        // is not created here: some tests check that reading, or a refused change, does not create
        // it either, and others have to create it before they write files by hand.
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("library-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())) };
        // Must stay below folder, since members are initialised in the order of their declaration
        // and this one is built from it.
        MapLibrary library { folder };

        // Lifts write protection from the folder and what it holds first, as a test that ended
        // with the folder read-only would otherwise leave files that cannot be deleted. The
        // fixture's own clean-up comes last.
        void TearDown() override
        {
            folder.setReadOnly (false, true);
            folder.deleteRecursively();
            EditorFixture::TearDown();
        }

        // Keeps a map made by mapOfMode and returns the entry that the library filled in. A
        // failure is reported with the name but does not stop the test, as the function returns a
        // value.
        MapLibrary::Entry kept (const juce::String& name, CtMode mode, int channel = 1)
        {
            MapLibrary::Entry entry;
            EXPECT_TRUE (library.keep (mapOfMode (mode, channel), name, &entry).wasOk()) << name;
            return entry;
        }
    };
}

//==============================================================================
TEST_F (Library, KeepsListsAndFindsMapsByNameAndMode)
{
    // Kept out of order on purpose. Compared character by character, "Map 10" would come before
    // "Map 9", so the listing below shows that numbers are compared by value. The channels 5 and 6
    // are read back further down to tell whose map was loaded.
    kept ("Live set", CtMode::cubase, 5);
    kept ("studio B", CtMode::logic, 6);
    kept ("Studio a", CtMode::cubase, 7);
    kept ("Map 10", CtMode::reaper);
    kept ("Map 9", CtMode::reaper);

    // The kept maps by name, letter case aside and numbers as numbers, then every mode's factory map.
    const auto listing = library.list();
    EXPECT_TRUE (listing.skipped.empty());
    EXPECT_EQ (namesOf (listing.entries), juce::StringArray ({ "Live set", "Map 9", "Map 10", "Studio a", "studio B" }));
    // Has to stop the test on failure, as the loop below indexes the entries without a check.
    ASSERT_EQ ((int) listing.entries.size(), 5 + CtMode::count());

    for (int m = 0; m < CtMode::count(); ++m)
    {
        // The five kept maps take the places 0 to 4, so the factory map of mode m is at 5 + m.
        const auto& factory = listing.entries[(size_t) (5 + m)];
        EXPECT_TRUE (factory.factory);
        EXPECT_EQ (factory.mode, CtMode (m));
        EXPECT_EQ (factory.name, CtMode (m).getName());
    }

    // Each entry is an ordinary mapping file, of its mode, named by the user.
    const auto studio = library.entryNamed ("STUDIO B");
    // The name was kept as "studio B" and is asked for in capitals. It must stop here if nothing
    // is found, since the optional is dereferenced next.
    ASSERT_TRUE (studio.has_value());
    EXPECT_EQ (studio->name, "studio B");
    EXPECT_EQ (studio->mode, CtMode (CtMode::logic));
    // The file name is the entry's name with its letters as they were kept, not as they were asked
    // for, plus the suffix.
    EXPECT_EQ (studio->file, folder.getChildFile ("studio B.vask"));
    EXPECT_TRUE (workspace->openFile (studio->file).wasOk());
    EXPECT_EQ (workspace->getCurrentCtMode(), CtMode (CtMode::logic));
    EXPECT_EQ ((int) workspace->getCurrentMap().getControl (0)[Tags::chan], 6);
    // entryNamed compares the whole name, so a part that two kept names begin with finds neither.
    // Searching by part is what find does.
    EXPECT_FALSE (library.entryNamed ("studio").has_value());

    // Found by part of the name, letter case aside, by mode, or both.
    struct Case { const char* text; std::optional<CtMode> mode; juce::StringArray names; };
    // The text is compared with the entry's name, and a factory map's name is its mode's name. So
    // "studio" also finds the factory map of Studio One, while "cubase" finds the factory map but
    // not "Live set", whose mode is Cubase but whose name does not say so. Spaces around the text
    // do not count, and an empty text leaves the choice to the mode.
    const Case cases[] = {
        { "studio", std::nullopt, { "Studio a", "studio B", CtMode (CtMode::studioOne).getName() } },
        { "  STUDIO ", CtMode (CtMode::cubase), { "Studio a" } },
        { "", CtMode (CtMode::reaper), { "Map 9", "Map 10", CtMode (CtMode::reaper).getName() } },
        { "cubase", std::nullopt, { CtMode (CtMode::cubase).getName() } },
        { "nothing like it", std::nullopt, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (namesOf (library.find (c.text, c.mode), true), c.names) << c.text;

    // The map of an entry is the map kept, as a load gives it.
    juce::ValueTree map;
    ASSERT_TRUE (library.mapOf (*library.entryNamed ("live set"), map).wasOk());
    // The map that comes back still has channel 5 and is otherwise the factory map, so keeping and
    // loading lose and add nothing.
    EXPECT_EQ (textOf (map), textOf (mapOfMode (CtMode::cubase, 5)));
}

// Runs on a library whose folder does not exist, so an empty search gives the factory maps alone.
// Each is loaded, then a delete and a rename are tried on it.
TEST_F (Library, FactoryMapsAreListedAndCannotBeDeletedOrRenamed)
{
    for (const auto& entry : library.find ({}))
    {
        ASSERT_TRUE (entry.factory);
        juce::ValueTree map;
        ASSERT_TRUE (library.mapOf (entry, map).wasOk());
        EXPECT_EQ (textOf (map), textOf (Maps::factoryMapFor (entry.mode))) << entry.name;

        // Both refusals are compared as whole sentences, since a failure for another reason, such
        // as a file not found, would otherwise pass as well.
        const auto deleted = library.remove (entry);
        EXPECT_EQ (deleted.getErrorMessage(), entry.name.quoted() + " is a factory map: it cannot be deleted.");
        const auto renamed = library.rename (entry, "Mine");
        EXPECT_EQ (renamed.getErrorMessage(), entry.name.quoted() + " is a factory map: it cannot be renamed.");
    }

    // The refused changes must leave the list as long as it was, and neither they nor listing and
    // loading may create the folder.
    EXPECT_EQ ((int) library.find ({}).size(), CtMode::count());
    EXPECT_FALSE (folder.exists());
}

// Follows one entry through two renames and its deletion. An Entry is a note of what was listed,
// so the objects held here can outlive the file they describe, and the library has to notice that.
TEST_F (Library, RenamesAndDeletesKeptMaps)
{
    const auto live = kept ("Live", CtMode::proTools, 3);
    kept ("Other", CtMode::cubase);

    MapLibrary::Entry renamed;
    // The spaces around the new name are dropped, and the entry filled in carries the name as it
    // was really used.
    ASSERT_TRUE (library.rename (live, "  Live 2024 ", &renamed).wasOk());
    EXPECT_EQ (renamed.name, "Live 2024");
    EXPECT_EQ (renamed.mode, CtMode (CtMode::proTools));
    // live still holds the path from before the rename. The old file must be gone, or the map
    // would be listed under both names.
    EXPECT_FALSE (live.file.exists());
    EXPECT_EQ (namesOf (library.list().entries), juce::StringArray ({ "Live 2024", "Other" }));

    juce::ValueTree map;
    ASSERT_TRUE (library.mapOf (renamed, map).wasOk());
    // Renaming must not touch the contents: mode and channel 3 are as they were kept.
    EXPECT_EQ (textOf (map), textOf (mapOfMode (CtMode::proTools, 3)));

    // Another entry's name is refused (nothing changes); the same name in other letters is the entry's own.
    EXPECT_EQ (library.rename (renamed, "other").getErrorMessage(), "There is already a kept map named \"Other\".");
    // The same object is passed as the entry to rename and as the place for the result, and
    // afterwards it has to describe the renamed file. The deletion below depends on that.
    EXPECT_TRUE (library.rename (renamed, "LIVE 2024", &renamed).wasOk());
    EXPECT_EQ (namesOf (library.list().entries), juce::StringArray ({ "LIVE 2024", "Other" }));

    ASSERT_TRUE (library.remove (renamed).wasOk());
    EXPECT_EQ (namesOf (library.list().entries), juce::StringArray ({ "Other" }));
    // renamed now describes a file that is gone. Deleting, renaming and loading must each report
    // this as a failure, and the message gives the entry's last name.
    EXPECT_EQ (library.remove (renamed).getErrorMessage(), "There is no kept map \"LIVE 2024\" any more.");
    EXPECT_EQ (library.rename (renamed, "x").getErrorMessage(), "There is no kept map \"LIVE 2024\" any more.");
    EXPECT_TRUE (library.mapOf (renamed, map).failed());
}

// Names that differ only in letter case are one entry to the library, even where the file system
// would hold them as two files.
TEST_F (Library, KeepingUnderATakenNameReplacesThatEntry)
{
    kept ("Set", CtMode::cubase, 2);
    EXPECT_TRUE (library.entryNamed ("set").has_value());

    // The new map under the name given now: one entry, the new map, the new letters.
    const auto replaced = kept ("SET", CtMode::bitwig, 9);
    // A search by part of the name would show a leftover "Set" beside the new "SET", so exactly
    // one hit proves the replacement.
    const auto entries = library.find ("set");
    ASSERT_EQ (entries.size(), 1u);
    EXPECT_EQ (entries[0], replaced);
    EXPECT_EQ (entries[0].mode, CtMode (CtMode::bitwig));
    // Counts the files themselves, as the listing alone would not show a file left behind that it
    // passes over.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false).size(), 1);

    juce::ValueTree map;
    ASSERT_TRUE (library.mapOf (entries[0], map).wasOk());
    EXPECT_EQ (textOf (map), textOf (mapOfMode (CtMode::bitwig, 9)));

    // A folder that may not be written keeps what it had, and says why.
    folder.setReadOnly (true, false);

    // Write protection does not stop a user with full rights, such as root in a container. If the
    // probe file can be created there is no refusal to check, and the block is skipped.
    if (! folder.getChildFile ("probe").create().wasOk())
    {
        const auto refused = library.keep (mapOfMode (CtMode::cubase), "New");
        EXPECT_TRUE (refused.getErrorMessage().startsWith ("Failed to write mapping file")) << refused.getErrorMessage();
        // The failed keep leaves neither a new entry nor a damaged old one.
        EXPECT_EQ (namesOf (library.list().entries), juce::StringArray ({ "SET" }));
    }

    folder.setReadOnly (false, false);
}

// A name becomes a file name in the library's folder, so one that holds a path separator or ".."
// could lead out of that folder. Each name is tried on the check alone and then on keep.
TEST_F (Library, NamesThatCannotNameAFileAreRefused)
{
    // An empty message means that the wording is not compared, just that the name is refused.
    struct Case { juce::String name, message; };
    // The last case is "ab" 101 times, 202 characters, and is refused. The end of the test has the
    // same text 100 times, 200 characters, which is accepted, so the limit on length lies between
    // the two. The character 0x85 is a control character beyond ASCII, so a check of the codes
    // below 32 would miss it.
    const Case cases[] = {
        { "", "A kept map needs a name." },
        { "   ", "A kept map needs a name." },
        { "a/b", "\"a/b\" cannot name a kept map: it holds a \"/\"." },
        { "a\\b", "\"a\\b\" cannot name a kept map: it holds a \"\\\"." },
        { "..", "\"..\" cannot name a kept map: it holds \"..\"." },
        { "up..down", "\"up..down\" cannot name a kept map: it holds \"..\"." },
        { "tab\there", "\"tab\there\" cannot name a kept map: it holds a control character." },
        { juce::String ("line") + juce::String::charToString (0x85), "" },
        { ".hidden", "\".hidden\" cannot name a kept map: it starts with a dot." },
        { juce::String::repeatedString ("ab", 101), "" },
    };

    for (const auto& c : cases)
    {
        const auto checked = MapLibrary::checkName (c.name);
        EXPECT_TRUE (checked.failed()) << c.name;

        if (c.message.isNotEmpty())
            EXPECT_EQ (checked.getErrorMessage(), c.message);

        // keep has to refuse with the very sentence of checkName, so a caller may check a name
        // beforehand and rely on the same result.
        EXPECT_EQ (library.keep (mapOfMode (CtMode::cubase), c.name).getErrorMessage(), checked.getErrorMessage());
    }

    // The name is checked before anything is written: even the folder has not been created after
    // all these attempts.
    EXPECT_FALSE (folder.exists());

    // What a person types as a name is taken as it stands.
    for (auto* utf8 : { "Live Set (2024)", "B\xc3\xbchne \xe2\x80\x93 Abend", "a.b", "map #1, take 2", "\xe4\xb8\xad\xe6\x96\x87" })
    {
        // The literals spell out UTF-8 bytes, so they must be converted with fromUTF8. Plain
        // construction of a juce::String from char data expects ASCII.
        const auto name = juce::String::fromUTF8 (utf8);
        EXPECT_TRUE (MapLibrary::checkName (name).wasOk()) << name;
        // Makes sure that the entry found two lines below comes from this keep and not from an
        // earlier name in the loop.
        EXPECT_TRUE (library.entryNamed (name) == std::nullopt);
        kept (name, CtMode::cubase);
        EXPECT_TRUE (library.entryNamed (name).has_value()) << name;
    }

    EXPECT_TRUE (MapLibrary::checkName (juce::String::repeatedString ("ab", 100)).wasOk());
}

// Puts one good map among files that each fail a different check, and two things that are not
// candidates at all. The damaged ones must not hide the good one, and must be reported with their
// reasons.
TEST_F (Library, ADamagedEntryIsNamedAndSkipped)
{
    kept ("Good", CtMode::cubase);
    // This works because keeping "Good" has already created the folder.
    folder.getChildFile ("empty.vask").create();
    folder.getChildFile ("text.vask").replaceWithText ("just some words");
    folder.getChildFile ("other.vask").replaceWithText ("<settings/>");
    // Well-formed XML, so nothing but its size can have it refused: the spaces alone reach the
    // limit, and the two tags add 11 bytes.
    folder.getChildFile ("large.vask").replaceWithText ("<map>" + juce::String::repeatedString (" ", MappingFiles::maxBytes) + "</map>");
    // The bytes C0 80 do not occur in valid UTF-8, so this file has to fail as text before its XML
    // is looked at.
    folder.getChildFile ("binary.vask").replaceWithData ("<map\xc0\x80/>", 7);
    // A directory with the right suffix and a proper map with another suffix are neither entries
    // nor skipped files: both are missing from the expected lists below.
    folder.getChildFile ("folder.vask").createDirectory();
    folder.getChildFile ("notes.txt").replaceWithText ("<map mode=\"Cubase\"/>");

    const auto listing = library.list();
    EXPECT_EQ (namesOf (listing.entries), juce::StringArray ({ "Good" }));

    juce::StringArray skipped;

    for (const auto& s : listing.skipped)
        skipped.add (s.file.getFileName() + ": " + s.reason);

    // Five files, sorted by name. The one that is too large is named by its full path, the others
    // by their file name.
    EXPECT_EQ (skipped.joinIntoString ("\n"),
               "binary.vask: \"binary.vask\" is not a mapping file: it is not text.\n"
               "empty.vask: \"empty.vask\" is not a mapping file: it is empty.\n"
               "large.vask: " + folder.getChildFile ("large.vask").getFullPathName().quoted() + " is larger than 1 MiB.\n"
               "other.vask: \"other.vask\" is not a mapping file: its root element is <settings>.\n"
               "text.vask: \"text.vask\" is not a mapping file: it is not XML that can be read safely.");
    EXPECT_EQ (listing.skippedText().upToFirstOccurrenceOf ("\n", false, false), "\"binary.vask\" is not a mapping file: it is not text.");

    // A file that cannot be read is never replaced by a kept map, nor renamed over.
    const auto unreadable = "The library holds a file \"text.vask\" that cannot be read as a map: rename or remove it first.";
    // Keeping under a taken name normally replaces the entry. Here the file cannot be read as a
    // map, so it may be something of the user's that the library does not understand, and it has
    // to stay.
    EXPECT_EQ (library.keep (mapOfMode (CtMode::cubase), "text").getErrorMessage(), unreadable);
    EXPECT_EQ (library.rename (listing.entries[0], "text").getErrorMessage(), unreadable);
    EXPECT_EQ (folder.getChildFile ("text.vask").loadFileAsString(), "just some words");
    EXPECT_TRUE (library.entryNamed ("Good").has_value());

    // An entry that goes bad after it was listed gives no map; mended, it is listed again.
    const auto good = listing.entries[0];
    // Damages the file behind the library's back while the test still holds the entry from the
    // earlier listing.
    good.file.replaceWithText ("<map");
    // The odd type is a marker: if mapOf wrote to its result before it failed, the type would have
    // changed.
    juce::ValueTree map { "untouched" };
    EXPECT_TRUE (library.mapOf (good, map).failed());
    EXPECT_TRUE (map.hasType ("untouched"));
    // The five from before and now "good" as the sixth.
    EXPECT_EQ (library.list().skipped.size(), 6u);

    // Written straight to the file rather than through keep, so the library can learn of the
    // repair just by looking at the file again. The other mode shows that it read the new
    // contents.
    ASSERT_TRUE (MappingFiles::save (mapOfMode (CtMode::logic), good.file).wasOk());
    EXPECT_EQ (library.list().skipped.size(), 5u);
    EXPECT_EQ (library.find ("good")[0].mode, CtMode (CtMode::logic));
}

// A library that told changes by file size and a time in whole seconds would go on giving the old
// mode here. The three texts are 20 bytes each, since Cubase, Reaper and Bitwig all have six
// letters.
TEST_F (Library, AFileChangedSinceItWasListedIsReadAgain)
{
    // Two contents of the same size, one after the other within the same second: replaced as
    // the program replaces a file, and written over in place.
    const auto file = folder.getChildFile ("same size.vask");
    // Nothing has been kept in this test, so the folder has to be created by hand before a file
    // can be written.
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText ("<map mode=\"Cubase\"/>"));
    EXPECT_EQ (library.find ("same size")[0].mode, CtMode (CtMode::cubase));

    // replaceWithText writes a temporary file and moves it into place, so the path now leads to a
    // different file.
    ASSERT_TRUE (file.replaceWithText ("<map mode=\"Reaper\"/>"));
    EXPECT_EQ (library.find ("same size")[0].mode, CtMode (CtMode::reaper));

    {
        // The stream opens the existing file and stands at its end, so it has to go back to 0 to
        // overwrite instead of append. As the new text is just as long, nothing of the old one
        // remains. The block closes the stream, which writes out its buffer before the library
        // looks again.
        juce::FileOutputStream inPlace (file);
        ASSERT_TRUE (inPlace.openedOk());
        inPlace.setPosition (0);
        inPlace.writeText ("<map mode=\"Bitwig\"/>", false, false, nullptr);
    }

    EXPECT_EQ (library.find ("same size")[0].mode, CtMode (CtMode::bitwig));
}

// Changes an environment variable of the whole process, step by step: an absolute path, a relative
// one, none. The variable is read anew at each call, so the order of the steps matters for what is
// expected after them.
TEST_F (Library, TheUsersLibraryIsInTheDataFolder)
{
    const auto before = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto home = juce::File ("~");

    setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (MapLibrary::defaultFolder(), folder.getChildFile ("Orvik/Tonsel/maps"));
    // A library made without a folder uses the default one.
    EXPECT_EQ (MapLibrary().getFolder(), folder.getChildFile ("Orvik/Tonsel/maps"));

    // A relative path is not the freedesktop place: the default one is.
    setenv ("XDG_DATA_HOME", "relative/share", 1);
    EXPECT_EQ (MapLibrary::defaultFolder(), home.getChildFile (".local/share/Orvik/Tonsel/maps"));
    unsetenv ("XDG_DATA_HOME");
    EXPECT_EQ (MapLibrary::defaultFolder(), home.getChildFile (".local/share/Orvik/Tonsel/maps"));

    // The simulator keeps a library of its own.
    {
        // The folder's name follows the settings name of the context, which is changed just for
        // this block. XDG_DATA_HOME is unset at this point, so the path is the one under the home
        // folder.
        TestContext simulator;
        simulator.core.names.settings = "TonselSimulator";
        EXPECT_EQ (MapLibrary::defaultFolder(), home.getChildFile (".local/share/Orvik/TonselSimulator/maps"));
    }

    setenv ("XDG_DATA_HOME", before.toRawUTF8(), 1);
}

//==============================================================================
namespace
{
    // Saves a backup to memory, so that two of them can be compared byte by byte. Like textOf, it
    // reports a failure without stopping the test.
    juce::MemoryBlock bytesOf (const KeyboardBackup::Contents& contents)
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE (KeyboardBackup::bytesOf (contents, bytes).wasOk());
        return bytes;
    }
}

// Saves a workspace with changed maps, reads the file back and compares it map by map, then as a
// whole.
TEST_F (Library, ABackupBringsBackEveryModesMapAndTheModel)
{
    workspace->setPID (orvik::PID_S (137));

    // The channel depends on the mode, so maps that changed places would be noticed. For the
    // user-defined mode it is 4 + 6 = 10, which is checked further down.
    for (auto mode : { CtMode::cubase, CtMode::userDefined, CtMode::bitwig })
        CtMap (workspace->getModes().getChild (mode)).getControlById (1).setProperty (Tags::chan, 4 + (int) mode, nullptr);

    // The folder does not exist yet, so save has to create it.
    const auto file = folder.getChildFile (juce::String ("keyboard") + KeyboardBackup::fileSuffix);
    ASSERT_TRUE (KeyboardBackup::save (*workspace, file).wasOk());

    KeyboardBackup::Contents contents;
    ASSERT_TRUE (KeyboardBackup::readFile (file, contents).wasOk());
    EXPECT_EQ (contents.pid, 137);
    ASSERT_EQ ((int) contents.maps.size(), CtMode::count());

    // In a full backup a map's place is its mode's number. Looking it up by mode must give the
    // same map as looking it up by place.
    for (int m = 0; m < CtMode::count(); ++m)
    {
        const auto saved = workspace->getModes().getChild (m);
        EXPECT_EQ (textOf (contents.maps[(size_t) m]), textOf (saved)) << m;
        EXPECT_EQ (textOf (contents.mapFor (CtMode (m))), textOf (saved)) << m;
    }

    EXPECT_EQ ((int) CtMap (contents.mapFor (CtMode::userDefined)).getControlById (1)[Tags::chan], 10);

    // What loads saves to the same bytes, and those load back the same.
    juce::MemoryBlock written;
    file.loadFileAsData (written);
    // Equal bytes mean that the writer depends on nothing but the contents: no time or other
    // changing detail gets into the file.
    EXPECT_EQ (bytesOf (contents), written);

    // The format is the documented one.
    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "tonsel-backup");
    EXPECT_EQ (xml->getStringAttribute ("version"), "1");
    EXPECT_EQ (xml->getStringAttribute ("pid"), "137");
    EXPECT_EQ (xml->getNumChildElements(), CtMode::count());
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "map");
}

// Reads a backup written by hand, with gaps and values out of range, and expects the repairs that
// turn each map into a complete one.
TEST_F (Library, ABackupIsReadWithTheChecksOfAMappingFile)
{
    // A backup of two modes, one with numbers outside what the keyboard takes and controls left out.
    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<tonsel-backup version=\"1\" pid=\"135\">"
                              "<map mode=\"Logic\"><controls><control id=\"1\" chan=\"99\" value=\"300\"/></controls></map>"
                              "<map mode=\"Cubase\"/>"
                              "</tonsel-backup>";
    KeyboardBackup::Contents contents;
    // getNumBytesAsUTF8 does not count the terminating zero, so the block holds the text and
    // nothing after it.
    ASSERT_TRUE (KeyboardBackup::read (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), "it", contents).wasOk());
    EXPECT_EQ (contents.pid, 135);
    ASSERT_EQ (contents.maps.size(), 2u);
    // The text has Logic first, yet Cubase stands first in the contents: the order of the file is
    // not kept. mapFor finds a map whatever its place.
    EXPECT_EQ (CtMap (contents.maps[0]).getCtMode(), CtMode (CtMode::cubase));
    // A map element with nothing but its mode is filled up to the whole factory map.
    EXPECT_EQ (textOf (contents.maps[0]), textOf (Maps::factoryMapFor (CtMode::cubase)));

    const auto logic = CtMap (contents.mapFor (CtMode::logic)).getControlById (1);
    // Numbers beyond the range are brought to its upper end and not refused: channel 99 becomes
    // 16, and value 300 becomes 127.
    EXPECT_EQ ((int) logic[Tags::chan], 16);
    EXPECT_EQ ((int) logic[Tags::value], 127);
    // Control 2 is not in the text, so it comes from the factory map of the same mode, Logic.
    EXPECT_EQ (CtMap (contents.mapFor (CtMode::logic)).getControlById (2).toXmlString(),
               CtMap (Maps::factoryMapFor (CtMode::logic)).getControlById (2).toXmlString());
    // A mode the backup does not hold gives an invalid tree and not its factory map, so a caller
    // can tell that there is nothing to bring back for it.
    EXPECT_FALSE (contents.mapFor (CtMode::reaper).isValid());

    // Read again from what it saves, it is the same.
    KeyboardBackup::Contents again;
    // The repairs are made once: reading what was saved after them changes nothing more.
    ASSERT_TRUE (KeyboardBackup::read (bytesOf (contents), "again", again).wasOk());
    EXPECT_EQ (bytesOf (again), bytesOf (contents));
}

// Each case breaks one rule of the format. A failed read must give the right reason and leave the
// caller's contents exactly as they were.
TEST_F (Library, ABackupThatCannotBeReadGivesNothing)
{
    // A correct opening tag, so that the cases built on it fail because of what follows.
    const juce::String head = "<tonsel-backup version=\"1\" pid=\"135\">";
    // Exactly 20 bytes long, which the last case counts on: maxBytes() / 20 + 1 copies come to
    // more than maxBytes(), whatever that is.
    const juce::String map = "<map mode=\"Cubase\"/>";
    struct Case { juce::String text, message; };
    // Where the message is empty, the wording is left open, but it still has to name the source. A
    // newer version gets a sentence of its own, as such a file is a backup, just not one that can
    // be read here.
    const Case cases[] = {
        { "", "\"b\" is not a backup of the keyboard: it is empty." },
        { "plain words", "\"b\" is not a backup of the keyboard: it is not XML that can be read safely." },
        { "<tonsel-backup version=\"1\" pid=\"135\">" + map, "\"b\" is not a backup of the keyboard: it is not XML that can be read safely." },
        { map, "\"b\" is not a backup of the keyboard: its root element is <map>." },
        { "<tonsel-backup pid=\"135\">" + map + "</tonsel-backup>", "\"b\" is not a backup of the keyboard: it names no version of its format." },
        { "<tonsel-backup version=\"one\" pid=\"135\">" + map + "</tonsel-backup>", "\"b\" is not a backup of the keyboard: it names no version of its format." },
        { "<tonsel-backup version=\"2\" pid=\"135\">" + map + "</tonsel-backup>",
          "\"b\" was written by a newer version of Tonsel: its format is version 2, and this one reads version 1." },
        { "<tonsel-backup version=\"1\" pid=\"99\">" + map + "</tonsel-backup>",
          "\"b\" is not a backup of the keyboard: it names no keyboard model Tonsel knows (product number \"99\")." },
        { "<tonsel-backup version=\"1\">" + map + "</tonsel-backup>",
          "\"b\" is not a backup of the keyboard: it names no keyboard model Tonsel knows (product number \"\")." },
        { head + "</tonsel-backup>", "\"b\" is not a backup of the keyboard: it holds no map." },
        { head + map + "<settings/></tonsel-backup>", "\"b\" is not a backup of the keyboard: it holds <settings>, which is not a map." },
        { head + "<map mode=\"Cubase 2\"/></tonsel-backup>", "\"b\" is not a backup of the keyboard: a map names no mode Tonsel knows (\"Cubase 2\")." },
        { head + "<map/></tonsel-backup>", "\"b\" is not a backup of the keyboard: a map names no mode Tonsel knows (\"\")." },
        { head + map + map + "</tonsel-backup>", "\"b\" is not a backup of the keyboard: it holds two maps of " + CtMode (CtMode::cubase).getName() + "." },
        { head + "<map mode=\"Cubase\"><controls><control id=\"1\" chan=\"1\" chan=\"2\"/></controls></map></tonsel-backup>", "" },
        { head + "<!DOCTYPE x>" + map + "</tonsel-backup>", "" },
        { head + juce::String::repeatedString (map, KeyboardBackup::maxBytes() / 20 + 1) + "</tonsel-backup>", "" },
    };

    for (const auto& c : cases)
    {
        // Starts with contents that no case holds, a product number of 1 and a tree of the type
        // "kept", so that a partial result would show below.
        KeyboardBackup::Contents contents;
        contents.pid = 1;
        contents.maps.push_back (juce::ValueTree ("kept"));
        // The name is passed with its quotation marks, as it goes into the messages the way it is
        // given.
        const auto read = KeyboardBackup::read (juce::MemoryBlock (c.text.toRawUTF8(), c.text.getNumBytesAsUTF8()), "\"b\"", contents);
        // Prints the beginning of the text alone, since the last case is larger than a whole
        // backup may be.
        EXPECT_TRUE (read.failed()) << c.text.substring (0, 200);

        if (c.message.isNotEmpty())
            EXPECT_EQ (read.getErrorMessage(), c.message);
        else
            EXPECT_TRUE (read.getErrorMessage().contains ("\"b\"")) << read.getErrorMessage();

        EXPECT_EQ (contents.pid, 1);
        ASSERT_EQ (contents.maps.size(), 1u);
        EXPECT_TRUE (contents.maps[0].hasType ("kept"));
    }

    // A file that is no backup is named; one of the workspace's maps saved alone is none either.
    KeyboardBackup::Contents contents;
    EXPECT_EQ (KeyboardBackup::readFile (folder.getChildFile ("gone"), contents).getErrorMessage(), "There is no backup file " + folder.getChildFile ("gone").getFullPathName().quoted() + ".");
    folder.createDirectory();
    const auto single = folder.getChildFile ("one.vask");
    ASSERT_TRUE (workspace->saveCurrentMapping (single).wasOk());
    // A file with a single map shares the suffix and the map element with the library, but its
    // root is <map>, so it is refused before its contents matter.
    EXPECT_EQ (KeyboardBackup::readFile (single, contents).getErrorMessage(),
               "\"one.vask\" is not a backup of the keyboard: its root element is <map>.");
    EXPECT_TRUE (contents.maps.empty());
}

//==============================================================================
namespace
{
    /** The library's dialog in a window of its own, with the keys and the mouse delivered as
        the window system delivers them (to the window, then to what has the focus). */
    struct DialogOnScreen
    {
        // Gives the dialog a native window of its own, which the keys and clicks below are sent
        // through. The wait at the end lets the window appear and take the focus, as a key pressed
        // earlier could go nowhere.
        DialogOnScreen (MapLibrary& library, std::function<juce::ValueTree()> current)
            : dialog (library, std::move (current))
        {
            orvik::KeyboardUse::applyTo (dialog);
            dialog.addToDesktop (0);
            dialog.setVisible (true);
            dialog.toFront (true);
            pump (300);
        }

        // Takes the window away while the dialog is still whole, before its destructor runs.
        ~DialogOnScreen()       { dialog.removeFromDesktop(); }

        // Runs the message loop for a while, so that what a key or click has put off until later
        // is done before the test looks at the result.
        static void pump (int ms = 30)  { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

        // The ASSERT returns from this function alone: without a window the key is dropped and the
        // test goes on with a failure noted.
        void press (const juce::KeyPress& key)
        {
            ASSERT_NE (dialog.getPeer(), nullptr);
            dialog.getPeer()->handleKeyPress (key);
            pump();
        }

        void type (const juce::String& text)
        {
            // Letter by letter with the loop run after each, so the search follows every change of
            // the text as it does for a person typing.
            for (auto c : text)
                press (juce::KeyPress ((int) c, {}, c));
        }

        void click (juce::Component& target, juce::Point<int> at, int times = 1)
        {
            auto* peer = dialog.getPeer();
            ASSERT_NE (peer, nullptr);
            // The window system reports positions relative to the window, so the point is
            // converted from the target to the dialog, which fills the window.
            const auto where = dialog.getLocalPoint (&target, at).toFloat();
            const auto mouse = juce::MouseInputSource::InputSourceType::mouse;

            // A press and a release for each click, with no run of the loop between them. Two
            // clicks thus come close enough together in time and place to count as a double-click.
            for (int i = 0; i < times; ++i)
            {
                peer->handleMouseEvent (mouse, where, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, juce::Time::currentTimeMillis());
                peer->handleMouseEvent (mouse, where, juce::ModifierKeys(), 0.0f, 0.0f, juce::Time::currentTimeMillis());
            }

            pump();
        }

        void click (juce::Component& target)    { click (target, target.getLocalBounds().getCentre()); }

        void clickRow (int row, int times = 1)
        {
            // The position is asked relative to the list as it is scrolled now, so the row has to
            // be in view for the click to hit it.
            auto& list = dialog.getList();
            click (list, list.getRowPosition (row, true).getCentre(), times);
        }

        // The names in the order of the rows. The mark tells a factory map from a kept map of the
        // same name.
        juce::StringArray shown() const
        {
            juce::StringArray names;

            for (const auto& e : dialog.shownEntries())
                names.add (e.name + (e.factory ? " [factory]" : ""));

            return names;
        }

        LibraryComponent dialog;
    };
}

// One long session with the dialog, where each step starts from the list, search text, choice and
// focus that the one before it left. A step moved or taken out changes what the later ones see.
TEST_F (Library, TheDialogFromTheKeyboardAndTheMouse)
{
    WindowsOnOwnDisplay own;

    // No display to run on is a reason to skip, while a display that should have worked but did
    // not is a failure.
    if (own.skipReason.isNotEmpty())
        GTEST_SKIP() << own.skipReason;

    ASSERT_TRUE (own.problem.isEmpty()) << own.problem;

    kept ("Live", CtMode::cubase, 5);
    kept ("Studio", CtMode::logic, 6);
    folder.getChildFile ("broken.vask").replaceWithText ("<map");

    LibraryAnswers user;
    // These are declared before the screen because the callbacks refer to them: being destroyed in
    // reverse order, the dialog goes first.
    std::vector<std::pair<MapLibrary::Entry, juce::ValueTree>> applied;
    juce::StringArray said, reported;
    int closed = 0;

    // Neither kept map is of this mode, so an entry of the mode Bitwig can later be recognised as
    // the current map.
    workspace->setCtMode (CtMode::bitwig);
    // The dialog gets a function and not a map, so the map is fetched from the workspace when it
    // is needed.
    DialogOnScreen screen (library, [this] { return workspace->getCurrentMap().getState(); });
    auto& dialog = screen.dialog;
    dialog.onApply   = [&] (const MapLibrary::Entry& e, const juce::ValueTree& map) { applied.push_back ({ e, map }); };
    dialog.onKept    = [&] (const MapLibrary::Entry& e) { reported.add ("kept " + e.name); };
    dialog.onRenamed = [&] (const MapLibrary::Entry& a, const MapLibrary::Entry& b) { reported.add ("renamed " + a.name + " to " + b.name); };
    dialog.onDeleted = [&] (const MapLibrary::Entry& e) { reported.add ("deleted " + e.name); };
    dialog.onSaid    = [&] (const juce::String& sentence) { said.add (sentence); };
    dialog.onClose   = [&] { ++closed; };

    // Everything is listed, the first entry chosen; the file that cannot be read is named.
    EXPECT_EQ (screen.shown()[0], "Live");
    EXPECT_EQ (screen.shown().size(), 2 + CtMode::count());
    EXPECT_EQ (dialog.getSkippedLine().getText(), "Not listed, as it cannot be read as a map: broken.vask");
    EXPECT_TRUE (dialog.getSkippedLine().getTooltip().startsWith ("\"broken.vask\" is not a mapping file"));

    // Typing in the search field narrows the list; Down and Up move in it from the field.
    dialog.getSearchField().grabKeyboardFocus();
    screen.type ("STU");
    // "Live" was chosen and is no longer shown, so the choice moves to the first row that is left.
    EXPECT_EQ (screen.shown(), juce::StringArray (juce::String ("Studio"), CtMode (CtMode::studioOne).getName() + " [factory]"));
    EXPECT_EQ (dialog.chosenEntry()->name, "Studio");
    // The focus stays in the search field, which passes the arrow keys on to the list. The second
    // row is a factory map: it can be applied, but not deleted or renamed.
    screen.press (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_TRUE (dialog.chosenEntry()->factory);
    EXPECT_FALSE (dialog.getDeleteButton().isEnabled());
    EXPECT_FALSE (dialog.getRenameButton().isEnabled());
    EXPECT_TRUE (dialog.getApplyButton().isEnabled());
    screen.press (juce::KeyPress (juce::KeyPress::upKey));
    EXPECT_TRUE (dialog.getDeleteButton().isEnabled());

    // Return applies: the caller gets the checked map of the entry's mode.
    screen.press (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_EQ (applied.size(), 1u);
    EXPECT_EQ (applied[0].first.name, "Studio");
    EXPECT_EQ (CtMap (applied[0].second).getCtMode(), CtMode (CtMode::logic));
    // 6 is the channel given to "Studio" above, so the map passed on was read from its file and is
    // not the factory map of Logic.
    EXPECT_EQ ((int) CtMap (applied[0].second).getControlById (1)[Tags::chan], 6);
    EXPECT_EQ (said.strings.getLast(), "Applied \"Studio\" (" + CtMode (CtMode::logic).getName() + ").");
    EXPECT_EQ (dialog.getStatusLine().getText(), said.strings.getLast());

    // F2 renames: a name that cannot be used is said and asked again with what was typed.
    user.texts = { juce::String ("new/name"), juce::String ("Studio B") };
    screen.press (juce::KeyPress (juce::KeyPress::F2Key));
    EXPECT_EQ (user.told, juce::StringArray ({ "Rename Map: \"new/name\" cannot name a kept map: it holds a \"/\"." }));
    EXPECT_EQ (user.asked, juce::StringArray ({ "Rename Map: The new name of \"Studio\": [Studio]", "Rename Map: The new name of \"Studio\": [new/name]" }));
    // The choice follows the entry to its new name, and "STU" in the search field still matches
    // it.
    EXPECT_EQ (dialog.chosenEntry()->name, "Studio B");
    EXPECT_TRUE (library.entryNamed ("Studio B").has_value());
    EXPECT_FALSE (library.entryNamed ("Studio").has_value());

    // Typing on the list goes on in the search field; Tab reaches the list from the field.
    screen.press (juce::KeyPress (juce::KeyPress::backspaceKey));
    screen.press (juce::KeyPress (juce::KeyPress::backspaceKey));
    screen.press (juce::KeyPress (juce::KeyPress::backspaceKey));
    EXPECT_EQ (screen.shown().size(), 2 + CtMode::count());
    screen.press (juce::KeyPress (juce::KeyPress::tabKey));
    screen.press (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_TRUE (dialog.getList().hasKeyboardFocus (true));
    screen.type ("b");
    EXPECT_EQ (dialog.getSearchField().getText(), "b");
    EXPECT_TRUE (dialog.getSearchField().hasKeyboardFocus (false));
    EXPECT_EQ (screen.shown()[0], "Studio B");

    // Delete asks first: No keeps the entry, Delete deletes it.
    screen.press (juce::KeyPress (juce::KeyPress::tabKey));
    screen.press (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (dialog.getList().hasKeyboardFocus (true));
    dialog.choose ("Studio B");
    // Holds one No. The first Delete uses it up, and the second finds the queue empty, which
    // LibraryAnswers takes as yes.
    user.yesNo = { false };
    screen.press (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_TRUE (library.entryNamed ("Studio B").has_value());
    EXPECT_TRUE (user.asked.strings.getLast().startsWith ("Delete Map: Delete the kept map \"Studio B\""));
    screen.press (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_FALSE (library.entryNamed ("Studio B").has_value());
    EXPECT_EQ (said.strings.getLast(), "Deleted \"Studio B\" (" + CtMode (CtMode::logic).getName() + ").");

    // The mouse: the mode box narrows by mode, a click chooses a row, a factory row cannot be deleted.
    dialog.getSearchField().setText ({}, juce::sendNotificationSync);
    // A combo box takes 0 to mean that nothing is selected, and 1 is the item that does not narrow
    // by mode, so mode m has the id m + 2.
    dialog.getModeBox().setSelectedId (CtMode::cubase + 2, juce::sendNotificationSync);
    EXPECT_EQ (screen.shown(), juce::StringArray (juce::String ("Live"), CtMode (CtMode::cubase).getName() + " [factory]"));
    screen.clickRow (1);
    EXPECT_TRUE (dialog.chosenEntry()->factory);
    // The button is disabled for a factory row, so the click must have no effect: both Cubase
    // entries are still there.
    screen.click (dialog.getDeleteButton());
    EXPECT_EQ ((int) library.find ({}, CtMode (CtMode::cubase)).size(), 2);

    // A double-click applies the row.
    screen.clickRow (0, 2);
    // Two clicks on a row make one application, not two: the count goes from 1 to 2.
    ASSERT_EQ (applied.size(), 2u);
    EXPECT_EQ (applied[1].first.name, "Live");

    // Keep Current Map: a taken name asks before it replaces; the kept entry is shown chosen.
    user.texts = { juce::String ("live") };
    user.yesNo = { true };
    screen.click (dialog.getKeepButton());
    EXPECT_TRUE (user.asked.contains ("Keep Current Map: There is already a kept map named \"Live\" (" + CtMode (CtMode::cubase).getName()
                                      + "). Replace it with the current map?"));
    const auto live = library.entryNamed ("LIVE");
    ASSERT_TRUE (live.has_value());
    EXPECT_EQ (live->name, "live");
    // Bitwig is the mode the workspace was set to at the start, so the entry now holds the current
    // map and no longer the Cubase map.
    EXPECT_EQ (live->mode, CtMode (CtMode::bitwig));
    EXPECT_EQ (dialog.chosenEntry(), live);
    // The box was set to Cubase, which would hide the new Bitwig entry. It goes back to 1, the
    // item for all modes, so that the entry can be shown as chosen.
    EXPECT_EQ (dialog.getModeBox().getSelectedId(), 1);
    EXPECT_EQ (said.strings.getLast(), "Kept the current map as \"live\" (" + CtMode (CtMode::bitwig).getName() + ").");

    // Cancel at the name keeps nothing.
    user.texts = {};
    screen.click (dialog.getKeepButton());
    // "live" is the one kept map left, beside the factory maps: "Studio B" was deleted, and the
    // broken file is no entry.
    EXPECT_EQ (library.list().entries.size(), 1 + (size_t) CtMode::count());

    // Delete works wherever the focus is but in the search field, whose text it deletes.
    dialog.getApplyButton().grabKeyboardFocus();
    user.yesNo = { true };
    screen.press (juce::KeyPress (juce::KeyPress::deleteKey));
    EXPECT_FALSE (library.entryNamed ("live").has_value());

    // The whole session in order. The No to deleting, the cancelled name and the click on the
    // disabled button have reported nothing.
    EXPECT_EQ (reported, juce::StringArray ({ "renamed Studio to Studio B", "deleted Studio B", "kept live", "deleted live" }));

    // Escape closes, as Close does.
    screen.press (juce::KeyPress (juce::KeyPress::escapeKey));
    // The dialog reports the wish to close and leaves the closing to its owner. That is why it is
    // still there to be clicked after Escape, and why the count reaches 2.
    screen.click (dialog.getCloseButton());
    EXPECT_EQ (closed, 2);
}

// Measures the dialog without a window, so it needs no display.
TEST_F (Library, TheDialogShowsItsTextsWholeAtEveryScale)
{
    // The longest texts the dialog shows: every mode's name in the mode box and the rows, the
    // buttons, a status sentence and the skipped files' line.
    folder.createDirectory();
    folder.getChildFile ("broken one.vask").replaceWithText ("x");
    folder.getChildFile ("broken two.vask").replaceWithText ("x");
    LibraryComponent dialog (library, [] { return Maps::factoryMapFor (CtMode::userDefined); });
    // Set directly, as keeping a map would need answers to a prompt. No notification is needed,
    // since the text is just measured.
    dialog.getStatusLine().setText ("Kept the current map as \"Evening set\" (" + CtMode (CtMode::userDefined).getName() + ").", juce::dontSendNotification);

    // Text and areas grow together with the desktop's scale, so what fits at 1 fits at 2.
    EXPECT_EQ (textsCutOff (dialog), juce::StringArray());

    for (int i = 0; i < dialog.getModeBox().getNumItems(); ++i)
    {
        // Selecting an item puts its name into the box, so each name is measured at the width it
        // has when chosen.
        dialog.getModeBox().setSelectedItemIndex (i, juce::sendNotificationSync);
        EXPECT_EQ (textsCutOff (dialog.getModeBox()), juce::StringArray()) << dialog.getModeBox().getText();
    }

    for (auto* button : { &dialog.getApplyButton(), &dialog.getKeepButton(), &dialog.getRenameButton(),
                          &dialog.getDeleteButton(), &dialog.getCloseButton() })
    {
        // Asks for the font that the button is drawn with at its height, and leaves 8 pixels
        // beside the text, so that it does not touch the edges.
        const auto font = button->getLookAndFeel().getTextButtonFont (*button, button->getHeight());
        EXPECT_LE (font.getStringWidthFloat (button->getButtonText()) + 8.0f, (float) button->getWidth()) << button->getButtonText();
    }

    // Every mode's name fits its column of a row, with the mark of a factory entry beside it.
    const juce::Font rowFont ((float) dialog.getList().getRowHeight() * 0.62f);

    for (int m = 0; m < CtMode::count(); ++m)
        EXPECT_LE (rowFont.getStringWidthFloat (CtMode (m).getName()), 180.0f) << CtMode (m).getName();

    // What is left for the name after the mode's 180, the mark's 70 and the margins of 12 and 6: a
    // list 600 wide would leave 332.
    const auto nameColumn = (float) dialog.getList().getVisibleRowWidth() - 12.0f - 180.0f - 70.0f - 6.0f;
    EXPECT_LE (juce::Font (rowFont).italicised().getStringWidthFloat ("factory"), 70.0f);

    // A factory entry's name is its mode's name, so the same names must also fit the column for
    // names.
    for (int m = 0; m < CtMode::count(); ++m)
        EXPECT_LE (rowFont.getStringWidthFloat (CtMode (m).getName()), nameColumn) << CtMode (m).getName();
}
