// Two real starts of the program: the second hands over to the first and quits.

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#ifndef VASK_APP_PATH
 #error "VASK_APP_PATH must name the built program"
#endif

namespace
{
    /** A private X display for the programs under test. */
    struct VirtualDisplay
    {
        VirtualDisplay()
        {
            for (int attempt = 0; attempt < 5 && ! running; ++attempt)
            {
                number = 200 + juce::Random::getSystemRandom().nextInt (500);

                if (! server.start (juce::StringArray { "Xvfb", ":" + juce::String (number), "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, 0))
                    return;

                for (int i = 0; i < 50 && ! running; ++i)
                {
                    juce::Thread::sleep (100);
                    running = juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists();
                }

                if (! running)
                    server.kill();
            }
        }

        ~VirtualDisplay()       { server.kill(); }

        juce::ChildProcess server;
        int number = 0;
        bool running = false;
    };

    juce::StringArray programWithEnvironment (const juce::File& home, const juce::File& runtime, int display)
    {
        return { "env", "DISPLAY=:" + juce::String (display), "HOME=" + home.getFullPathName(),
                 "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                 "XDG_RUNTIME_DIR=" + runtime.getFullPathName(), VASK_APP_PATH };
    }
}

TEST (SingleInstance, ASecondStartHandsOverAndQuits)
{
    if (! juce::File ("/usr/bin/Xvfb").existsAsFile())
        GTEST_SKIP() << "no Xvfb";

    VirtualDisplay display;
    ASSERT_TRUE (display.running);

    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vask-instances", {}, false);
    const auto runtime = root.getChildFile ("runtime");
    const auto firstHome = root.getChildFile ("first");
    const auto secondHome = root.getChildFile ("second");

    for (const auto& f : { runtime, firstHome, secondHome })
        f.createDirectory();

    juce::ChildProcess first;
    ASSERT_TRUE (first.start (programWithEnvironment (firstHome, runtime, display.number), 0));

    const auto socket = runtime.getChildFile ("Tonsel.handover");

    for (int i = 0; i < 200 && ! socket.exists(); ++i)
        juce::Thread::sleep (50);

    ASSERT_TRUE (socket.exists()) << "the first start never listened";

    juce::ChildProcess second;
    ASSERT_TRUE (second.start (programWithEnvironment (secondHome, runtime, display.number), 0));
    EXPECT_TRUE (second.waitForProcessToFinish (10000));
    EXPECT_EQ (second.getExitCode(), 0u);

    // The second start never built a workspace: it saved no settings of its own.
    EXPECT_FALSE (secondHome.getChildFile (".config/Orvik/Tonsel/Tonsel.conf").exists());
    EXPECT_TRUE (first.isRunning());

    first.kill();
    first.waitForProcessToFinish (5000);
    root.deleteRecursively();
}
