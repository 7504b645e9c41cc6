#include "support/Workspaces.h"
#include "support/TestContext.h"
#include "support/Hex.h"
#include "support/TestHome.h"

#include <cstring>

TEST_F (WorkspaceTest, FirstStartBuildsEveryFactoryMap)
{
    Zelmo z;
    const auto modes = z.getModes();

    EXPECT_EQ (modes.getType(), Tags::modes);
    ASSERT_EQ (modes.getNumChildren(), 11);

    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (modes.getChild (i)[Tags::mode].toString(), CtMode (i).getSlug());

    EXPECT_EQ (modes[Tags::current].toString(), "Cubase");
    EXPECT_FALSE (modes.hasProperty (Tags::pid));
    EXPECT_EQ ((int) z.getPID(), 133);
    EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
    EXPECT_EQ (z.getCurrentMap().getState(), modes.getChild (1));
    EXPECT_TRUE (z.getCurrentOutputDevice().isEmpty());

    z.restoreSettings();   // no file yet: the factory workspace stays
    EXPECT_EQ (z.getModes().getNumChildren(), 11);
}

TEST_F (WorkspaceTest, SettingsSurviveARestart)
{
    {
        Zelmo z;
        z.setCtMode (CtMode (7));
        z.setPID (orvik::PID_TONVELA_5S_HK3);
        z.setCurrentOutputDevice ("Tonvela 5S (HK III)");
        z.getCurrentMap().getControlById (5).setProperty (Tags::value, 77, nullptr);
    }

    // The file is the user's, compressed, in the configuration folder.
    const auto file = settingsFile();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.getFullPathName().endsWith (TestHome::settingsPathInHome()));
    {
        juce::FileInputStream in (file);
        EXPECT_EQ (in.readInt(), (int) juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'));
    }

    // The framework's own reader reads it, and leaves no working copy behind.
    {
        juce::PropertiesFile reader (Settings::makeOptions());
        const auto tree = juce::ValueTree::fromXml (reader.getValue ("modes"));
        EXPECT_EQ (tree.getNumChildren(), 11);
        EXPECT_EQ (tree[Tags::pid].toString(), "135");
        EXPECT_FALSE (file.getSiblingFile ("Tonsel.conf.writing").exists());
    }

    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 7);
    EXPECT_EQ ((int) z.getPID(), 135);
    EXPECT_EQ ((int) z.getCurrentMap().getControlById (5)[Tags::value], 77);
    EXPECT_EQ (z.getModes().getNumChildren(), 11);
    EXPECT_TRUE (z.getCurrentOutputDevice().isEmpty());
}

TEST_F (WorkspaceTest, RestoringBringsBackTheTablesWithTheTrees)
{
    {
        Zelmo z;
        z.setCtMode (CtMode (6));
        z.getCurrentMap().getControlById (4).setProperty (Tags::value, 12, nullptr);
        ud[3 * rowSize + 2] = 12;
        z.getCurrentMap().getControlById (31).setProperty (Tags::cvva, 4, nullptr);
        piano[3] = 4;

        // Another mode shows its own keys; the User Defined rows stay as that map has them.
        z.setCtMode (CtMode (2));
        EXPECT_EQ (ud[3 * rowSize + 2], 12);
        EXPECT_EQ (piano[3], 0);
    }

    writeFactoryTables();
    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 2);
    EXPECT_EQ (ud[3 * rowSize + 2], 12);
    EXPECT_EQ (piano[3], 0);
    z.setCtMode (CtMode (6));
    EXPECT_EQ ((int) z.getCurrentMap().getControlById (4)[Tags::value], 12);
    EXPECT_EQ (piano[3], 4);
}

TEST_F (WorkspaceTest, ASavedTreeWithOnlyOneMap)
{
    writeSettingsValue (R"x(<modes current="Logic"><map mode="Logic" name="Logic Pro (MCP)"><controls/></map></modes>)x");

    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ (z.getModes().getNumChildren(), 1);
    EXPECT_EQ ((int) z.getCurrentCtMode(), 2);
    EXPECT_EQ ((int) z.getPID(), 0);   // no "pid" saved

    z.setCtMode (CtMode (1));
    EXPECT_FALSE (z.getCurrentMap().getState().isValid());
    EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
    EXPECT_EQ (z.getModes()[Tags::current].toString(), "Cubase");

    const auto target = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("nomap", ".vask");
    EXPECT_EQ (z.saveCurrentMapping (target).getErrorMessage(), "Could not save current mapping to disk");
    EXPECT_FALSE (target.exists());
}

TEST_F (WorkspaceTest, UnknownCurrentModeFallsBackToCubase)
{
    writeSettingsValue (R"(<modes current="Garage" pid="136"><map mode="Cubase"/><map mode="Reaper"/></modes>)");

    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
    EXPECT_EQ (z.getCurrentMap().getState(), z.getModes().getChild (0));
    EXPECT_EQ ((int) z.getPID(), 136);
}

TEST_F (WorkspaceTest, DamagedSettingsLeaveTheFactoryWorkspace)
{
    const auto deep = juce::String::repeatedString ("<a>", 100000);

    const juce::String values[] = {
        "not xml at all",
        "<modes current=\"Reaper\"><map mode=\"Reaper\"",   // truncated
        "<modes current=\"Reaper\">" + deep,
        "<!DOCTYPE modes [<!ENTITY a \"&a;\">]><modes current=\"&a;\"/>",
        ""
    };

    for (const auto& value : values)
    {
        writeSettingsValue (value);
        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ (z.getModes().getNumChildren(), 11) << value.substring (0, 40);
        EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
        EXPECT_EQ ((int) z.getPID(), 133);
    }

    // A binary file whose value is not UTF-8: its text would lead the parser past its end.
    {
        const std::string value = "<modes current=\"Reaper\" pid=\"135\"><map mode=\"Reaper\" name=\"x\xc3" "A\"/></modes>";
        juce::MemoryOutputStream out;
        out.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
        out.writeInt (1);
        out.write ("modes", 6);
        out.write (value.c_str(), value.size() + 1);
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithData (out.getData(), out.getDataSize());

        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
        EXPECT_EQ (z.getModes().getNumChildren(), 11);
    }

    // A file that is not the properties file's own binary form at all.
    for (const auto* bytes : { "\x01\x02garbage\xff\xfe", "PROP\xff\xff\xff\x7f" })
    {
        settingsFile().getParentDirectory().createDirectory();
        settingsFile().replaceWithData (bytes, std::strlen (bytes));
        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ (z.getModes().getNumChildren(), 11);
    }
}

TEST_F (WorkspaceTest, AnXmlSettingsFileIsReadFromMemoryOnly)
{
    const auto secret = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("secret", ".txt");
    secret.replaceWithText ("<modes current=\"Bitwig\" pid=\"137\"/>");

    // The framework reads a properties file that is not binary as XML, straight from disk.
    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE PROPERTIES SYSTEM \"" + secret.getFullPathName()
                          + "\">\n<PROPERTIES><VALUE name=\"modes\">&x;</VALUE></PROPERTIES>");

    {
        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
        EXPECT_EQ ((int) z.getPID(), 133);
    }

    // What could not be read is kept aside, not lost.
    const auto aside = file.getSiblingFile ("Tonsel.conf.unreadable");
    EXPECT_TRUE (aside.existsAsFile());
    EXPECT_TRUE (aside.loadFileAsString().contains ("DOCTYPE"));
    aside.deleteFile();
    secret.deleteFile();

    // Neither is a value with an element after text, which the framework cannot write back.
    file.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"modes\"><modes current=\"Reason\">"
                          "text<map mode=\"Reason\"><controls/></map></modes></VALUE></PROPERTIES>");
    {
        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
    }
    EXPECT_TRUE (aside.loadFileAsString().contains ("text<map"));
    aside.deleteFile();

    // A harmless XML properties file is still read.
    file.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES><VALUE name=\"modes\"><modes current=\"Reason\" pid=\"134\"><map mode=\"Reason\"/></modes></VALUE></PROPERTIES>");
    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 9);
    EXPECT_EQ ((int) z.getPID(), 134);
}

TEST_F (WorkspaceTest, SingleInstanceAndTheCurrentModesValueNames)
{
    // The program's workspace is the one made last of those alive on the context in use.
    const TestContext context;
    auto made = std::make_unique<Zelmo> (ProgramContext::current());
    auto* z = Zelmo::getInstance();
    ASSERT_NE (z, nullptr);
    EXPECT_EQ (z, made.get());
    EXPECT_EQ (Zelmo::getInstance(), z);

    z->setCtMode (CtMode (9));
    EXPECT_EQ (z->getMsVal (6), 89);
    z->setCtMode (CtMode (1));
    EXPECT_EQ (z->getMsVal (6), 86);

    // With no map for the current mode, the Cubase rows answer.
    auto reason = z->getModes().getChild (9);
    z->getModes().removeChild (reason, nullptr);
    z->setCtMode (CtMode (9));
    EXPECT_FALSE (z->getCurrentMap().getState().isValid());
    EXPECT_EQ (z->getMsVal (6), 86);
    z->getModes().addChild (reason, 9, nullptr);
    z->setCtMode (CtMode (1));

    made = nullptr;
    EXPECT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (Zelmo::getInstance(), nullptr);   // never re-created in the same run
}

TEST_F (WorkspaceTest, SavedMapsThatCannotBeRestoredAreKeptAside)
{
    const auto aside = settingsFile().getSiblingFile ("Tonsel.conf.unreadable");

    // Cut short, and larger than any restore reads: the factory maps are used, and the file
    // is kept as it was instead of being overwritten by them.
    const juce::String values[] = {
        R"(<modes current="Reason"><map mode="Reason">)",
        "<modes current=\"Reason\" pad=\"" + juce::String::repeatedString ("x", orvik::SafeXml::maxBytes) + "\"/>"
    };

    for (const auto& value : values)
    {
        writeSettingsValue (value);
        juce::MemoryBlock original;
        settingsFile().loadFileAsData (original);

        {
            Zelmo z;
            z.restoreSettings();
            EXPECT_EQ ((int) z.getCurrentCtMode(), 1);
            EXPECT_EQ (z.getModes().getNumChildren(), 11);
        }

        juce::MemoryBlock kept;
        aside.loadFileAsData (kept);
        EXPECT_TRUE (kept == original) << value.substring (0, 40);
        aside.deleteFile();
    }

    // A byte-order mark before the saved maps is no reason to lose them.
    writeSettingsValue (juce::String (juce::CharPointer_UTF8 ("\xef\xbb\xbf")) + R"(<modes current="Reason" pid="134"><map mode="Reason"/></modes>)");
    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 9);
    EXPECT_FALSE (aside.exists());
}

TEST_F (WorkspaceTest, AProgramOfAnotherNameKeepsItsSettingsApart)
{
    const auto real = settingsFile();
    juce::File other;

    {
        TestContext simulator;
        simulator.core.names.settings = "TonselSimulator";
        other = Settings::makeOptions().getDefaultFile();

        Zelmo z (simulator);
        z.setCtMode (CtMode (9));
    }

    EXPECT_EQ (other.getFileName(), "TonselSimulator.conf");
    EXPECT_EQ (other.getParentDirectory().getFileName(), "TonselSimulator");
    EXPECT_TRUE (other.existsAsFile());
    EXPECT_FALSE (real.existsAsFile());
    other.getParentDirectory().deleteRecursively();
}

TEST_F (WorkspaceTest, AProductNumberTheEditorDoesNotKnowIsNoProduct)
{
    // Absent, a number of no product, and one the product type cannot hold.
    for (const auto* pid : { "", " pid=\"7\"", " pid=\"113535\"", " pid=\"-2147483648\"" })
    {
        writeSettingsValue ("<modes current=\"Reason\"" + juce::String (pid) + "><map mode=\"Reason\"/></modes>");
        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ ((int) z.getCurrentCtMode(), 9) << pid;
        EXPECT_EQ ((int) z.getPID(), 0) << pid;
    }
}

TEST_F (WorkspaceTest, TheSettingsFormatIsTheFrameworksOwnBothWays)
{
    juce::StringPairArray properties (false);
    properties.set ("modes", "<modes current=\"Reason\" pid=\"134\"><map mode=\"Reason\"/></modes>");
    properties.set ("followKeyboard", "0");
    properties.set ("fromAnotherVersion", juce::String::fromUTF8 ("\xc3\xa9t\xc3\xa9"));

    // Written here, read by the framework.
    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    const auto bytes = Settings::writeProperties (properties);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    auto options = Settings::makeOptions();
    EXPECT_EQ (juce::PropertiesFile (file, options).getAllProperties(), properties);

    // Written by the framework in each of its forms, read here.
    for (const auto format : { juce::PropertiesFile::storeAsCompressedBinary, juce::PropertiesFile::storeAsBinary,
                               juce::PropertiesFile::storeAsXML })
    {
        file.deleteFile();
        options.storageFormat = format;
        options.doNotSave = false;
        {
            juce::PropertiesFile written (file, options);

            for (int i = 0; i < properties.size(); ++i)
                written.setValue (properties.getAllKeys()[i], properties.getAllValues()[i]);

            ASSERT_TRUE (written.save());
        }

        juce::MemoryBlock read;
        ASSERT_TRUE (file.loadFileAsData (read));
        const auto readBack = Settings::readProperties (read);
        ASSERT_TRUE (readBack.has_value()) << (int) format;
        EXPECT_EQ (*readBack, properties) << (int) format;
    }

    // A restore takes the maps and the switch, and the next save keeps what it did not know.
    {
        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ ((int) z.getCurrentCtMode(), 9);
        EXPECT_FALSE (z.followsKeyboard());
    }

    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));
    const auto afterSave = Settings::readProperties (saved);
    ASSERT_TRUE (afterSave.has_value());
    EXPECT_EQ ((*afterSave)["fromAnotherVersion"], properties["fromAnotherVersion"]);
    EXPECT_EQ ((*afterSave)["followKeyboard"], "0");
    EXPECT_FALSE (file.getSiblingFile ("Tonsel.conf.unreadable").exists());
}

TEST_F (WorkspaceTest, TextThatIsNotUtf8IsLeftOutAndTheFileKeptAside)
{
    // A plain binary settings file: a count, then zero-ended keys and values.
    auto plainFile = [] (std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        juce::MemoryOutputStream out;
        out.write ("PROP", 4);
        out.writeInt ((int) pairs.size());

        for (const auto& [key, value] : pairs)
        {
            out.write (key, std::strlen (key) + 1);
            out.write (value, std::strlen (value) + 1);
        }

        return out.getMemoryBlock();
    };

    const auto maps = "<modes current=\"Reason\"><map mode=\"Reason\"/></modes>";
    const auto aside = settingsFile().getSiblingFile ("Tonsel.conf.unreadable");
    settingsFile().getParentDirectory().createDirectory();

    struct Case { juce::MemoryBlock bytes; int mode; };
    const Case cases[] = {
        // Other properties that are not UTF-8 are left out, so the saved settings read back and
        // the session's edits are kept: the maps are taken.
        { plainFile ({ { "modes", maps }, { "other", "\x81\x81" }, { "\xf4", "x" } }), 9 },
        // The maps themselves not UTF-8: the factory maps.
        { plainFile ({ { "modes", "<modes current=\"Reason\" x=\"\xc0\xaf\"/>" } }), 1 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (settingsFile().replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        {
            Zelmo z;
            z.restoreSettings();
            EXPECT_EQ ((int) z.getCurrentCtMode(), c.mode);
            z.setCtMode (CtMode (c.mode == 9 ? 1 : 9));   // an edit the save must keep
        }

        // Nothing of the original is lost, and the edit is saved.
        juce::MemoryBlock kept, saved;
        ASSERT_TRUE (aside.loadFileAsData (kept));
        EXPECT_TRUE (kept == c.bytes);
        aside.deleteFile();

        ASSERT_TRUE (settingsFile().loadFileAsData (saved));
        bool leftOut = true;
        const auto read = Settings::readProperties (saved, &leftOut);
        ASSERT_TRUE (read.has_value());
        EXPECT_FALSE (leftOut);
        EXPECT_EQ (read->size(), 1);

        Zelmo again;
        again.restoreSettings();
        EXPECT_EQ ((int) again.getCurrentCtMode(), c.mode == 9 ? 1 : 9);
        EXPECT_FALSE (aside.exists());
    }
}

// Two editors of one user (two displays, a remote session) each save only what they changed,
// over what the other saved meanwhile; whichever quits last, both edits are kept.
TEST_F (WorkspaceTest, TwoWorkspacesOfOneUserKeepEachOthersEditsInEitherOrder)
{
    {
        Zelmo seed;
        seed.getCurrentMap().getControlById (2).setProperty (Tags::value, 11, nullptr);   // Cubase, before both
        seed.setFollowsKeyboard (false);
    }

    for (const bool firstQuitsFirst : { true, false })
    {
        auto first = std::make_unique<Zelmo>(), second = std::make_unique<Zelmo>();
        first->restoreSettings();
        second->restoreSettings();

        first->setCtMode (CtMode (7));
        first->getCurrentMap().getControlById (5).setProperty (Tags::value, firstQuitsFirst ? 77 : 78, nullptr);
        first->setFollowsKeyboard (true);
        second->setCtMode (CtMode (9));
        second->getCurrentMap().getControlById (6).setProperty (Tags::chan, firstQuitsFirst ? 4 : 5, nullptr);
        second->setPID (orvik::PID_TONVELA_8S_HK3);

        if (firstQuitsFirst)
            first = nullptr;
        else
            second = nullptr;

        first = nullptr;
        second = nullptr;

        Zelmo after;
        after.restoreSettings();
        const auto valueIn = [&after] (int mode, int id, const juce::Identifier& what)
        {
            return (int) CtMap (after.getModes().getChildWithProperty (Tags::mode, CtMode (mode).getSlug())).getControlById (id)[what];
        };

        EXPECT_EQ (valueIn (7, 5, Tags::value), firstQuitsFirst ? 77 : 78) << firstQuitsFirst;
        EXPECT_EQ (valueIn (9, 6, Tags::chan), firstQuitsFirst ? 4 : 5) << firstQuitsFirst;
        EXPECT_EQ (valueIn (1, 2, Tags::value), 11) << firstQuitsFirst;
        EXPECT_EQ ((int) after.getPID(), 137) << firstQuitsFirst;
        EXPECT_TRUE (after.followsKeyboard()) << firstQuitsFirst;
        EXPECT_EQ ((int) after.getCurrentCtMode(), firstQuitsFirst ? 9 : 7) << "the current mode of the one that quit last";
        EXPECT_EQ (after.getModes().getNumChildren(), 11);
        after.neverSaveSettings();
    }

    // Both changed the same mode: the later save wins for that mode.
    auto early = std::make_unique<Zelmo>(), late = std::make_unique<Zelmo>();
    early->restoreSettings();
    late->restoreSettings();
    late->setCtMode (CtMode (4));
    late->getCurrentMap().getControlById (8).setProperty (Tags::value, 40, nullptr);
    early->setCtMode (CtMode (4));
    early->getCurrentMap().getControlById (8).setProperty (Tags::value, 30, nullptr);
    early = nullptr;
    late = nullptr;

    Zelmo after;
    after.restoreSettings();
    after.neverSaveSettings();
    after.setCtMode (CtMode (4));
    EXPECT_EQ ((int) after.getCurrentMap().getControlById (8)[Tags::value], 40);
}

// The window size the user chose is kept over a restart, merged with another editor's save like
// every other setting, and a stored value that is not one of the sizes is the desktop's.
TEST_F (WorkspaceTest, TheChosenWindowSizeIsKeptMergedAndAValueNotOfferedIsIgnored)
{
    const auto storedSize = []
    {
        juce::MemoryBlock bytes;
        const auto read = Settings::readProperties (settingsFile().loadFileAsData (bytes) ? bytes : juce::MemoryBlock());
        return read.has_value() ? (*read)["windowSize"] : juce::String ("unreadable");
    };

    {
        Zelmo fresh;
        EXPECT_EQ (fresh.windowSize(), 0);
        fresh.setWindowSize (150);
        fresh.setWindowSize (110);    // not offered: the choice stays
        fresh.setWindowSize (-150);
        EXPECT_EQ (fresh.windowSize(), 150);
    }

    EXPECT_EQ (storedSize(), "150");
    {
        Zelmo restarted;
        restarted.restoreSettings();
        EXPECT_EQ (restarted.windowSize(), 150);
        restarted.setWindowSize (0);    // back to the desktop's: nothing stored
    }

    EXPECT_EQ (storedSize(), "");

    // Either editor of one user changing it: the change survives the other's later save.
    for (const bool sizerQuitsFirst : { true, false })
    {
        auto sizer = std::make_unique<Zelmo>(), other = std::make_unique<Zelmo>();
        sizer->restoreSettings();
        other->restoreSettings();
        sizer->setWindowSize (sizerQuitsFirst ? 200 : 125);
        other->setCtMode (CtMode (sizerQuitsFirst ? 4 : 5));

        if (sizerQuitsFirst)
            sizer = nullptr;

        other = nullptr;
        sizer = nullptr;

        Zelmo after;
        after.restoreSettings();
        after.neverSaveSettings();
        EXPECT_EQ (after.windowSize(), sizerQuitsFirst ? 200 : 125) << sizerQuitsFirst;
        EXPECT_EQ ((int) after.getCurrentCtMode(), sizerQuitsFirst ? 4 : 5) << sizerQuitsFirst;
    }

    // Written by another version or by hand: only the sizes offered are taken.
    const std::pair<const char*, int> stored[] = { { "175", 175 }, { "100", 100 }, { "90", 0 }, { "300", 0 }, { "0", 0 },
                                                   { "-125", 0 }, { "150.5", 0 }, { "1e2", 0 }, { "large", 0 }, { "", 0 } };

    for (const auto& [text, size] : stored)
    {
        juce::StringPairArray properties (false);
        properties.set ("modes", "<modes current=\"Reason\"><map mode=\"Reason\"/></modes>");
        properties.set ("windowSize", text);
        const auto bytes = Settings::writeProperties (properties);
        ASSERT_TRUE (settingsFile().replaceWithData (bytes.getData(), bytes.getSize()));

        Zelmo z;
        z.restoreSettings();
        EXPECT_EQ (z.windowSize(), size) << text;
        EXPECT_EQ ((int) z.getCurrentCtMode(), 9) << text;
        z.neverSaveSettings();
    }
}
