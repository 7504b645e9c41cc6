// Saves that fail part way leave the previous file whole: the new one is written beside it
// and only then put in its place.

#include "support/Workspaces.h"

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    /** Runs the action in a child process whose files may grow to `limit` bytes at most;
        returns what the action returned (0 or 1), or -1 when the child died. */
    template <typename Action>
    int inChildWithFileSizeLimit (rlim_t limit, Action action)
    {
        const auto child = fork();

        if (child == 0)
        {
            signal (SIGXFSZ, SIG_IGN);
            rlimit r { limit, limit };
            setrlimit (RLIMIT_FSIZE, &r);
            _exit (action() ? 1 : 0);
        }

        int status = 0;
        waitpid (child, &status, 0);
        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }
}

TEST_F (WorkspaceTest, AMappingFileWhoseSaveFailsPartWayStaysAsItWas)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-save", {}, false);
    folder.createDirectory();
    const auto file = folder.getChildFile ("user.vask");

    Zelmo z;
    z.setCtMode (CtMode (6));
    ASSERT_TRUE (z.saveCurrentMapping (file).wasOk());
    juce::MemoryBlock before;
    file.loadFileAsData (before);
    ASSERT_GT (before.getSize(), 1000u);

    // The new map is larger than the old one and far larger than the child may write.
    z.getCurrentMap().getControlById (31).setProperty (Tags::ocva, 12, nullptr);

    const auto failedAsReported = inChildWithFileSizeLimit (512, [&z, &file]
    {
        return z.saveCurrentMapping (file).getErrorMessage().startsWith ("Failed to write mapping file: " + file.getFullPathName().quoted() + " could not be written: ");
    });

    EXPECT_EQ (failedAsReported, 1);

    juce::MemoryBlock after;
    file.loadFileAsData (after);
    EXPECT_EQ (after, before);
    EXPECT_TRUE (z.openFile (file).wasOk());

    folder.deleteRecursively();
}

TEST_F (WorkspaceTest, ASettingsFileWhoseSaveFailsPartWayStaysAsItWas)
{
    {
        Zelmo z;
        z.setCtMode (CtMode (7));
        z.setPID (orvik::PID_TONVELA_5S_HK3);
    }

    juce::MemoryBlock before;
    settingsFile().loadFileAsData (before);
    ASSERT_GT (before.getSize(), 0u);

    // A workspace that would store far more than the child may write.
    const auto childStatus = inChildWithFileSizeLimit (256, []
    {
        Zelmo z;
        z.restoreSettings();

        for (int i = 0; i < 11; ++i)
            z.getModes().getChild (i).setProperty ("padding", juce::String::repeatedString ("x", 4000), nullptr);

        return true;   // the settings are written when the workspace goes
    });

    EXPECT_EQ (childStatus, 1);

    juce::MemoryBlock after;
    settingsFile().loadFileAsData (after);
    EXPECT_EQ (after, before);

    Zelmo z;
    z.restoreSettings();
    EXPECT_EQ ((int) z.getCurrentCtMode(), 7);
    EXPECT_EQ ((int) z.getPID(), 135);
}

#endif
