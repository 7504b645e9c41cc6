// The boot-loader tool's process on Windows (the suite's other boot-loader tests use POSIX
// shell scripts as the tool): the system's own command interpreter stands in for it.

#include <gtest/gtest.h>

#include <orvik_firmware/orvik_firmware.h>

#include <thread>

namespace
{
    using orvik::ToolProcess;

    juce::String commandInterpreter()
    {
        return juce::File::getSpecialLocation (juce::File::windowsSystemDirectory).getChildFile ("cmd.exe").getFullPathName();
    }

    // Bounds that only catch a hang: a tool ended after half a second must not take ten.
    constexpr double hangMs = 10000.0;
}

TEST (ToolProcessWindows, OutputAndExitCodeOfWhatTheToolRan)
{
    struct Case { const char* line; int exitCode; const char* output; };

    const Case cases[] = {
        { "echo status = 0 Success", 0, "status = 0 Success" },
        { "echo status = 1 Failed& exit 3", 3, "status = 1 Failed" },
        { "exit 0", 0, "" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = ToolProcess::run ({ commandInterpreter(), "/c", c.line }, 20000);
        EXPECT_TRUE (outcome.started) << c.line;
        EXPECT_FALSE (outcome.timedOut) << c.line;
        EXPECT_FALSE (outcome.killedBySignal) << c.line;
        EXPECT_EQ (outcome.exitCode, c.exitCode) << c.line;
        EXPECT_EQ (juce::String (outcome.output).trim(), juce::String (c.output)) << c.line;
    }
}

TEST (ToolProcessWindows, AMissingToolStartsNothing)
{
    const auto outcome = ToolProcess::run ({ "resources/Assets/tools/mac/no-such-tool.exe", "-u" }, 5000);
    EXPECT_FALSE (outcome.started);
    EXPECT_TRUE (outcome.output.empty());
}

TEST (ToolProcessWindows, AToolThatHangsIsEndedAtItsTimeAndWhenEverythingEnds)
{
    const juce::StringArray hang { commandInterpreter(), "/c", "for /l %i in () do @rem" };

    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto outcome = ToolProcess::run (hang, 500);
        EXPECT_TRUE (outcome.started);
        EXPECT_TRUE (outcome.timedOut);
        EXPECT_TRUE (outcome.killedBySignal);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, hangMs);
    }

    // A program that quits ends the tool under way at once, long before its own time is up.
    {
        ToolProcess::Outcome outcome;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        std::thread run ([&] { outcome = ToolProcess::run (hang, 600000); });
        juce::Thread::sleep (300);
        ToolProcess::endAllRunning();
        run.join();
        EXPECT_TRUE (outcome.started);
        EXPECT_TRUE (outcome.timedOut);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, hangMs);
    }
}
