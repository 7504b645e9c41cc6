// The boot-loader tool flow, with fake tools written at the tool's relative path.

#include <gtest/gtest.h>

#include <orvik_firmware/orvik_firmware.h>
#include <orvik_simulation/orvik_simulation.h>

#include "support/TestTiming.h"
#include "support/TestContext.h"

namespace
{
    using namespace orvik;

    // Step 5 hands this back as an error when erase and write have succeeded but the closing reset
    // has not. The text must match what step 5 returns character for character.
    const juce::String powerCycleText = "Your firmware has been upgraded! Power off your unit and wait for 5 seconds, "
                                        "then turn back on for changes to take effect";

    class BootLoader : public ::testing::Test,
                       protected TestContext
    {
    protected:
        void SetUp() override
        {
            folder.createDirectory();
            folder.setAsCurrentWorkingDirectory();
            usingService.emplace (service);
            g_blhost = defaultBlhostPath;
        }

        void TearDown() override
        {
            usingService.reset();
            folder.deleteRecursively();
        }

        /** A fake tool: logs its arguments, one a line, then runs the given shell lines. */
        void writeTool (const juce::String& body)
        {
            auto tool = folder.getChildFile (defaultBlhostPath);
            tool.getParentDirectory().createDirectory();
            // The end marker is written before the body runs, so a body that hangs or kills itself
            // still leaves a complete record of its call. Quoting "$@" keeps an argument with
            // spaces on one line. The file is written without a byte-order mark and with plain
            // newlines, because either extra would spoil the #! line.
            tool.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log().getFullPathName()
                                  + "'; done\necho '==end==' >> '" + log().getFullPathName() + "'\n" + body + "\n",
                                  false, false, "\n");
            tool.setExecutePermission (true);
        }

        juce::File log() const          { return folder.getChildFile ("calls.log"); }

        /** The argument lists the tool was called with, in order. */
        std::vector<juce::StringArray> calls() const
        {
            // Begins with one empty list that takes lines until a marker, and each marker opens
            // the next list. The log "-u", "--", "==end==" therefore gives one filled list and one
            // empty one, and the empty one is dropped at the end. A log that does not exist yields
            // no calls. Empty arguments are lost, and one holding a line break would be split.
            std::vector<juce::StringArray> result (1);

            for (const auto& line : juce::StringArray::fromLines (log().loadFileAsString()))
            {
                if (line == "==end==")
                    result.emplace_back();
                else if (line.isNotEmpty())
                    result.back().add (line);
            }

            result.pop_back();
            return result;
        }

        /** A boot-loader product on the MIDI service that leaves MIDI when asked into its boot loader. */
        void presentDevice (const juce::String& name, bool leavesOnRequest = true)
        {
            // The callback is built before either handle exists, so it shares the list and finds
            // both handles in it by the time a message arrives. Shared ownership also keeps the
            // list alive after this method returns.
            auto handles = std::make_shared<std::vector<int>>();
            handles->push_back (service.presentOutput (name, [this, handles, leavesOnRequest] (const juce::MidiMessage& m, double)
            {
                // Any SysEx counts as the request, and both ports go at once. With leavesOnRequest
                // false the ports stay, which plays a device that ignores it.
                if (m.isSysEx() && leavesOnRequest)
                    for (auto h : *handles)
                        service.withdraw (h);
            }));
            handles->push_back (service.presentInput (name));
        }

        VirtualMidiService service;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vask-blhost", {}, false) };
    };
}

TEST_F (BootLoader, ResultCodesFromTheToolsOutput)
{
    const std::pair<const char*, int> cases[] = {
        { "echo 'Response status = 0 (0x0) Success.'", 1 },
        { "echo 'STATUS = 0 (0x0) sUcCeSs'", 1 },
        { "echo 'Response status = 10000 (0x2710) kStatus_UnknownCommand'", 0 },
        { "true", -1 },
        { "head -c 3000 /dev/urandom | tr -d 's'", -1 },
        { "echo 'Success but no status'", -1 },
    };

    for (const auto& [body, code] : cases)
    {
        writeTool (body);
        EXPECT_EQ (blhostRun (core.upgrader, "keep", "100"), code) << body;
    }
}

TEST_F (BootLoader, CommandLines)
{
    writeTool ("echo 'status = 0 Success'");

    EXPECT_EQ (blhostRun (core.upgrader, "keep", "100"), 1);
    EXPECT_EQ (blhostRun (core.upgrader, "erase", "100"), 1);
    EXPECT_EQ (blhostRun (core.upgrader, "write", "/tmp/fw.bin"), 1);
    EXPECT_EQ (blhostRun (core.upgrader, "reset", "100"), 1);
    EXPECT_EQ (blhostRun (core.upgrader, "RESET", "250"), 1);
    EXPECT_EQ (blhostRun (core.upgrader, "format", "100"), 0);

    const std::vector<juce::StringArray> expected = {
        { "-u", "--", "get-property", "1" },
        { "-u", "--", "flash-erase-region", "0x6000f000", "0x10000" },
        { "-u", "--", "write-memory", "0x60010000", "/tmp/fw.bin" },
        { "-u", "-t", "100", "--", "reset" },
        { "-u", "-t", "250", "--", "reset" },
    };

    EXPECT_EQ (calls(), expected);

    g_blhost = {};
    EXPECT_EQ (blhostRun (core.upgrader, "keep", "100"), 0);
    EXPECT_EQ (calls().size(), expected.size());
}

TEST_F (BootLoader, AFileNameReachesTheToolWholeAndRunsNothing)
{
    writeTool ("echo 'status = 0 Success'");
    const auto path = folder.getChildFile ("fw dir").getFullPathName()
                      + "/it's \"new\"; $(touch pwned1) `touch pwned2` & touch pwned3 | > x.bin";

    EXPECT_EQ (blhostRun (core.upgrader, "write", path), 1);
    ASSERT_EQ (calls().size(), 1u);
    EXPECT_EQ (calls()[0][4], path);
    EXPECT_EQ (calls()[0].size(), 5);

    for (auto* name : { "pwned1", "pwned2", "pwned3", "x.bin" })
        EXPECT_FALSE (folder.getChildFile (name).exists()) << name;
}

TEST_F (BootLoader, AToolThatHangsOrDies)
{
    blhostTimeoutMs = 500;

    struct Case { const char* body; int code; };

    const Case cases[] = {
        { "echo 'status = 0 Success'; sleep 600", -1 },          // hangs: ended, not believed
        { "sleep 600 & echo 'status = 0 Success'", 1 },           // leaves something behind holding the output
        { "echo 'status = 0 Success'; kill -9 $$", 1 },           // judged by what it printed
        { "kill -9 $$", -1 },
        { "echo 'status = 1 Failed'; kill -9 $$", 0 },
    };

    for (const auto& c : cases)
    {
        writeTool (c.body);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (blhostRun (core.upgrader, "keep", "100"), c.code) << c.body;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, testing_time::hangBoundMs (500.0)) << c.body;
    }
}

TEST_F (BootLoader, FindingTheTool)
{
    // Nothing has been written yet, so the default location is still empty.
    EXPECT_FALSE (blhostExistP ({}));
    writeTool ("true");
    EXPECT_TRUE (blhostExistP ({}));
    EXPECT_TRUE (blhostExistP (defaultBlhostPath));
    EXPECT_FALSE (blhostExistP ("resources/Assets/tools/mac"));
}

TEST_F (BootLoader, StepFiveStopsAtTheFirstFailure)
{
    writeTool (R"(case "$*" in *flash-erase-region*) echo 'status = 1 Failed' ;; *) echo 'status = 0 Success' ;; esac)");
    g_filepath_of_fw = folder.getChildFile ("fw.bin").getFullPathName();
    blhostQ = true;
    bToReset = true;

    EXPECT_EQ (BootLoaderSteps::step5 (core.upgrader).getErrorMessage(), "Erase failed!");
    EXPECT_EQ (calls().size(), 1u);
    EXPECT_TRUE (bToReset);

    BootLoaderSteps::resetOnClose (core.upgrader);
    ASSERT_EQ (calls().size(), 2u);
    EXPECT_EQ (calls()[1], juce::StringArray ({ "-u", "-t", "100", "--", "reset" }));
}

TEST_F (BootLoader, StepFiveAfterAFailedReset)
{
    writeTool (R"(case "$*" in *reset*) echo 'status = 1 Failed' ;; *) echo 'status = 0 Success' ;; esac)");
    g_filepath_of_fw = folder.getChildFile ("fw.bin").getFullPathName();
    blhostQ = true;
    bToReset = true;

    EXPECT_EQ (BootLoaderSteps::step5 (core.upgrader).getErrorMessage(), powerCycleText);
    EXPECT_FALSE (bToReset);
    EXPECT_EQ (calls().size(), 3u);
    EXPECT_EQ (calls()[1][4], g_filepath_of_fw);

    BootLoaderSteps::resetOnClose (core.upgrader);
    EXPECT_EQ (calls().size(), 3u);

    writeTool ("echo 'status = 0 Success'");
    EXPECT_TRUE (BootLoaderSteps::step5 (core.upgrader).wasOk());
}

TEST_F (BootLoader, StepOneFindsTheDevice)
{
    juce::StringArray titles;
    const auto setTitle = [&titles] (const juce::String& t) { titles.add (t); };

    // No tool: nothing is run.
    auto d = BootLoaderSteps::step1 (core.upgrader, 90, setTitle);
    EXPECT_EQ (d.error, "Lacked of upgrade tool!");
    EXPECT_FALSE (log().exists());

    writeTool ("echo 'status = 0 Success'");
    presentDevice ("Senna Link Port 1");
    presentDevice ("Senna Link Port 2");
    bAuto = true;

    d = BootLoaderSteps::step1 (core.upgrader, 90, setTitle);
    EXPECT_TRUE (d.error.isEmpty());
    EXPECT_TRUE (d.found);
    EXPECT_EQ (d.chosenDevice, "Senna Link Port 2");
    EXPECT_EQ (d.product, 90);
    EXPECT_EQ (g_pureTarNum, 1);
    EXPECT_FALSE (log().exists());   // a device that is there needs no reset

    bAuto = false;
    d = BootLoaderSteps::step1 (core.upgrader, 90, setTitle);
    EXPECT_TRUE (d.found);
    EXPECT_TRUE (d.chosenDevice.isEmpty());   // the wizard lets the user choose
}

TEST_F (BootLoader, StepOneWithoutADevice)
{
    bEsc = true;   // no waiting for the device to come
    const auto setTitle = [] (const juce::String&) {};

    const std::pair<const char*, const char*> cases[] = {
        { "echo 'status = 0 Success'", "Target device not found!" },
        { "echo 'status = 1 Failed'", "Reset failed! Please try to power off your unit and wait for 5 seconds, then turn back on again for reset" },
        { "true", "Target device not found!" },
    };

    for (const auto& [body, error] : cases)
    {
        writeTool (body);
        EXPECT_EQ (BootLoaderSteps::step1 (core.upgrader, 90, setTitle).error, error) << body;
    }

    EXPECT_EQ (calls().back(), juce::StringArray ({ "-u", "-t", "100", "--", "reset" }));
}

TEST_F (BootLoader, StepTwoEntersTheBootLoader)
{
    writeTool ("echo 'status = 0 Success'");
    EXPECT_EQ (BootLoaderSteps::step2 (core.upgrader, 90, "Senna Link"), "No target!");

    presentDevice ("Senna Link", false);
    EXPECT_EQ (BootLoaderSteps::step2 (core.upgrader, 90, "Senna Link"), "Device cannot enter Firmeware Upgrade mode!");
    EXPECT_FALSE (log().exists());

    VirtualMidiService fresh;
    usingService.emplace (fresh);
    std::vector<juce::MidiMessage> received;
    std::vector<int> handles;
    handles.push_back (fresh.presentOutput ("Senna Link", [&] (const juce::MidiMessage& m, double)
    {
        received.push_back (m);

        if (m.isSysEx())
            for (auto h : handles)
                fresh.withdraw (h);
    }));
    handles.push_back (fresh.presentInput ("Senna Link"));

    EXPECT_EQ (BootLoaderSteps::step2 (core.upgrader, 90, "Senna Link"), "");
    EXPECT_TRUE (bToReset);
    ASSERT_EQ (received.size(), 2u);
    EXPECT_EQ (received[0].getRawData()[0], 0xEF);
    EXPECT_EQ (received[1].getRawDataSize(), 9);
    EXPECT_EQ (calls().back(), juce::StringArray ({ "-u", "--", "get-property", "1" }));

    // A probe that fails.
    bToReset = false;
    writeTool ("echo 'status = 1 Failed'");
    handles.clear();
    handles.push_back (fresh.presentOutput ("Senna Link", [&] (const juce::MidiMessage& m, double)
    {
        if (m.isSysEx())
            for (auto h : handles)
                fresh.withdraw (h);
    }));
    handles.push_back (fresh.presentInput ("Senna Link"));
    EXPECT_EQ (BootLoaderSteps::step2 (core.upgrader, 90, "Senna Link"), "Boot loader error!");
    EXPECT_FALSE (bToReset);

    usingService.emplace (service);
}

TEST_F (BootLoader, TheToolRunsWhileTheWindowStaysLive)
{
    writeTool ("sleep 1\necho 'status = 0 (0x0) Success.'");

    struct Ticks : public juce::Timer
    {
        Ticks()                          { startTimer (10); }
        void timerCallback() override   { ++count; }
        int count = 0;
    } ticks;

    EXPECT_EQ (blhostRun (core.upgrader, "keep", "100"), 1);

    // A second of the tool's work is a hundred ticks of a 10 ms timer; a loop that stood still
    // while the tool ran would have let through only the few of the pause after it.
    EXPECT_GT (ticks.count, 40);
}

TEST_F (BootLoader, AToolIsEndedWhenTheProgramQuits)
{
    writeTool ("sleep 30 &\nsleep 30\necho 'status = 0 Success'");
    const auto tool = folder.getChildFile (defaultBlhostPath).getFullPathName();

    std::atomic<bool> ended { false };
    ToolProcess::Outcome outcome;
    std::thread runner ([&] { outcome = ToolProcess::run ({ tool }, 60000); ended = true; });

    juce::Thread::sleep (300);
    ToolProcess::endAllRunning();

    for (int i = 0; i < testing_time::generousWaitMs / 10 && ! ended; ++i)
        juce::Thread::sleep (10);

    EXPECT_TRUE (ended) << "the tool ran on";
    runner.join();
    EXPECT_TRUE (outcome.timedOut);

    // A tool started afterwards runs as usual.
    writeTool ("echo 'status = 0 Success'");
    EXPECT_EQ (blhostRun (core.upgrader, "keep", "100"), 1);
}
