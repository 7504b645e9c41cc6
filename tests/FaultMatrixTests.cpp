// Every way the keyboard and the firmware server can fail, at every place in a transfer where
// it matters: each ends with its own text after the waits the protocol asks for, the program's
// message loop never freezes meanwhile, and the unit is brought back (or left for the user to
// switch off and on, where only that can help).
//
// The keyboard's waits are checked on the program's own wait clock, which counts each poll by
// its length whatever the machine's speed; the wall clock only has to show that nothing hung.

#include <gtest/gtest.h>

#include <orvik_firmware/orvik_firmware.h>

#include "support/FirmwareServerStandIn.h"
#include <orvik_simulation/orvik_simulation.h>
#include "support/TestContext.h"
#include "support/TestTiming.h"
#include "support/WizardUser.h"

namespace
{
    using namespace orvik;
    using Faults = SimulatedKeyboard::Faults;

    constexpr double pollMs = 33.0;
    constexpr double oneWaitMs = 150 * pollMs;   // a reply wait that runs out
    constexpr int imageBlocks = 3;

    // The pauses of a whole transfer: 1 ms after every second message of the connect, erase
    // and reset frames (marker and 17 bytes each) and of the blocks.
    constexpr double pacingMs = (3 * 18 + imageBlocks * 530) / 2.0;

    // Polls carried over from an earlier reply wait (the poll counter is shared by the blocks
    // of a transfer), and the polls the six awaited replies take to come through on a busy
    // machine.
    constexpr double carriedMs = 20 * pollMs;
    constexpr double replyPollsMs = 15 * pollMs;

    const juce::String powerCycleText = "Your firmware has been upgraded! Power off your unit and wait for 5 seconds, "
                                        "then turn back on for changes to take effect";

    /** Where the unit is once the transfer is over and the leave-upgrade-mode broadcast has gone out. */
    enum class End
    {
        normal,               // back in normal mode
        upgradeModeUntilOff,  // asked to be switched off and on: it stays until then
        goneUntilOff          // it vanished: only switching it off and on brings it back
    };

    struct KeyboardFault
    {
        std::string name;
        Faults faults;
        juce::String message;       // empty for success
        double faultWaitsMs;        // what the fault adds to the program's waits
        int blocksWritten;
        End end;
    };

    void PrintTo (const KeyboardFault& f, std::ostream* os)    { *os << f.name; }

    std::vector<KeyboardFault> keyboardFaults()
    {
        auto with = [] (auto change) { Faults f; change (f); return f; };

        std::vector<KeyboardFault> cases {
            { "NoConnectReply", with ([] (Faults& f) { f.noConnectReply = true; }),
              "Could not connect to hardware", oneWaitMs, 0, End::normal },
            { "NoEraseReply", with ([] (Faults& f) { f.noEraseReply = true; }),
              "", oneWaitMs, imageBlocks, End::normal },
            { "NoResetReply", with ([] (Faults& f) { f.noResetReply = true; }),
              "", oneWaitMs, imageBlocks, End::normal },
            { "PowerCycleReply", with ([] (Faults& f) { f.powerCycleOnReset = true; }),
              powerCycleText, 0.0, imageBlocks, End::upgradeModeUntilOff },
        };

        // No reply: both reply stages run out. A lost reply comes once the program has waited
        // 5.5 s (inside its second stage), a late one after 4 s (inside its first).
        const double twoWaitsMs = 2 * oneWaitMs;
        const std::pair<const char*, int> positions[] = { { "First", 0 }, { "Middle", 1 }, { "Last", imageBlocks - 1 } };

        for (const auto& [where, k] : positions)
        {
            const std::string at = std::string ("AtThe") + where + "Block";
            cases.push_back ({ "NoReply" + at, with ([k = k] (Faults& f) { f.noReplyToBlock = k; }),
                               "Could not write new firmware", twoWaitsMs, k + 1, End::normal });
            cases.push_back ({ "ReplyLostOnce" + at, with ([k = k] (Faults& f) { f.lostReplyBlock = k; f.lostReplies = 1; }),
                               "", 5500.0, imageBlocks, End::normal });
            cases.push_back ({ "LateReply" + at, with ([k = k] (Faults& f) { f.lateReplyBlock = k; f.lateReplyMs = 4000.0; }),
                               "", 4000.0, imageBlocks, End::normal });
            cases.push_back ({ "Vanishes" + at, with ([k = k] (Faults& f) { f.vanishAtBlock = k; }),
                               "Could not write new firmware", twoWaitsMs, k + 1, End::goneUntilOff });
        }

        return cases;
    }

    /** A timer on the message thread: the longest gap between its calls shows whether the
        program's window froze. */
    struct Heartbeat : private juce::Timer
    {
        Heartbeat()     { last = juce::Time::getMillisecondCounterHiRes(); startTimer (10); }
        ~Heartbeat() override   { stopTimer(); }

        /** The longest the timer went without running, up to now: a loop that never ran it
            at all counts as one long gap. */
        double longestGapMs() const
        {
            return juce::jmax (longestMs, juce::Time::getMillisecondCounterHiRes() - last);
        }

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            longestMs = juce::jmax (longestMs, now - last);
            last = now;
        }

        double last = 0, longestMs = 0;
    };

    struct Owner : public UpgradeProgressListener
    {
        int getUpgradePid() const override                  { return 135; }
        void setPartialProgress2 (int, int, int) override   {}
        void setHeading (const juce::String&) override      {}
    };

    template <typename Check>
    bool waitUntil (Check check, int timeoutMs = testing_time::generousWaitMs)
    {
        for (int waited = 0; waited < timeoutMs && ! check(); waited += 10)
            sleep_ms (10);

        return check();
    }

    juce::File temporaryFolder (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    }

    class KeyboardFaultMatrix : public ::testing::TestWithParam<KeyboardFault>
    {
    protected:
        void SetUp() override       { usingService.emplace (service); folder.createDirectory(); }
        void TearDown() override    { usingService.reset(); folder.deleteRecursively(); }

        VirtualMidiService service;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
        juce::File folder { temporaryFolder ("vask-faults") };
    };
}

TEST_P (KeyboardFaultMatrix, EndsWithItsTextInTimeAndTheUnitComesBack)
{
    const auto& c = GetParam();
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (10);

    {
        auto out = MidiPorts::openOutputNamed (keyboard.portName());
        ASSERT_NE (out, nullptr);
        sendUpgradeModeRequest (*out, 135);
    }

    ASSERT_TRUE (waitUntil ([&] { return keyboard.getState() == SimulatedKeyboard::State::upgrade; }));
    keyboard.setFaults (c.faults);

    juce::MemoryBlock image (imageBlocks * 512);

    for (size_t i = 0; i < image.getSize(); ++i)
        image[i] = (char) (i * 13 + 5);

    const auto file = folder.getChildFile ("image.bin");
    file.replaceWithData (image.getData(), image.getSize());

    Owner owner;
    MidiInputHandler handler (owner);
    handler.start (SimulatedKeyboard::upgradePortName);
    handler.openProgram (file);

    juce::Result result = juce::Result::ok();
    double tookMs = 0, longestGapMs = 0;
    juce::int64 waitedMs = 0;
    {
        Heartbeat heartbeat;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto waitedBefore = WaitClock::elapsedMs();
        result = handler.sendProgram();
        waitedMs = WaitClock::elapsedMs() - waitedBefore;
        tookMs = juce::Time::getMillisecondCounterHiRes() - start;
        longestGapMs = heartbeat.longestGapMs();
    }

    handler.stop();

    EXPECT_EQ (result.getErrorMessage(), c.message);

    // The program waited what the fault asks for: the poll stages it ran out of, or until the
    // late answer came, and besides that only its pauses and a few polls.
    const auto leastMs = c.faultWaitsMs > 0 ? c.faultWaitsMs - carriedMs : 0.0;
    EXPECT_GE ((double) waitedMs, leastMs) << "the program's waits";
    EXPECT_LE ((double) waitedMs, c.faultWaitsMs + pacingMs + replyPollsMs) << "the program's waits";
    EXPECT_GE (tookMs, leastMs) << "the wall clock";
    EXPECT_LE (tookMs, testing_time::hangBoundMs (c.faultWaitsMs + pacingMs)) << "the wall clock";
    EXPECT_LT (longestGapMs, testing_time::freezeMs) << "the message loop froze";
    EXPECT_EQ (keyboard.getBlocksWritten(), c.blocksWritten);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");

    // What the user is told to do next: leave upgrade mode.
    const bool allLeft = resetAllFwug0();
    waitUntil ([&] { return keyboard.getState() != SimulatedKeyboard::State::gone || c.end == End::goneUntilOff; });

    switch (c.end)
    {
        case End::normal:
            EXPECT_TRUE (allLeft);
            EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);
            break;

        case End::upgradeModeUntilOff:
            EXPECT_FALSE (allLeft) << "a unit still in upgrade mode is reported";
            EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::upgrade);
            break;

        case End::goneUntilOff:
            EXPECT_TRUE (allLeft) << "nothing is left in upgrade mode";
            EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::gone);
            break;
    }

    // Switched off and on, every unit is back in normal mode and can be asked again.
    if (c.end != End::normal)
    {
        keyboard.setFaults ({});
        keyboard.powerCycle();
        EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);
        EXPECT_TRUE (resetAllFwug0());
    }
}

INSTANTIATE_TEST_SUITE_P (Keyboard, KeyboardFaultMatrix, ::testing::ValuesIn (keyboardFaults()),
                          [] (const auto& info) { return info.param.name; });

//==============================================================================
namespace
{
    struct ServerFault
    {
        std::string name;
        bool download;              // the image fails; otherwise the catalogue does
        juce::String mode;          // the stand-in's switch
        juce::String message;       // the catalogue's or the download's message
        double timeoutMs;           // the time-out that bounds it
    };

    void PrintTo (const ServerFault& f, std::ostream* os)    { *os << f.name; }

    std::vector<ServerFault> serverFaults()
    {
        // The reachability test is tried three times at 2000 ms; a reachable server's catalogue
        // is then read with its own time-out.
        const double unreachable = 3 * 2000.0;
        const double unreadable = 2000.0 + Network::catalogueTimeoutMs;
        const juce::String down = "The firmware server is currently unavailable.";
        const juce::String broken = "Error connecting to server";
        const juce::String noDownload = "Could not download firmware file";
        const double download = Network::downloadTimeoutMs;

        return {
            { "Catalogue404",    false, "404",     down,   unreachable },
            { "Catalogue500",    false, "500",     down,   unreachable },
            { "CatalogueNotXml", false, "not-xml", broken, unreadable },
            { "CatalogueShort",  false, "short",   broken, unreadable },
            { "CatalogueStalls", false, "stall",   broken, unreadable },
            { "CatalogueSilent", false, "silent",  down,   unreachable },
            { "Download404",     true,  "404",     noDownload, download },
            { "Download500",     true,  "500",     noDownload, download },
            { "DownloadShort",   true,  "short",   noDownload, download },
            { "DownloadStalls",  true,  "stall",   noDownload, download },
            { "DownloadSilent",  true,  "silent",  noDownload, download },
        };
    }

    class ServerFaultMatrix : public ::testing::TestWithParam<ServerFault>,
                              protected TestContext
    {
    protected:
        void SetUp() override
        {
            usingService.emplace (service);
            answering.emplace (user);
            folder.getChildFile ("fw").createDirectory();
            folder.getChildFile ("firmware.xml").replaceWithText (FirmwareServerStandIn::catalogue ({
                { "135", "Tonvela 5S (Harmek III)", "1.05", "fw/tonvela_5s_harmek_iii_v1.05.bin" } }));
            juce::MemoryBlock image (2048, true);
            folder.getChildFile ("fw/tonvela_5s_harmek_iii_v1.05.bin").replaceWithData (image.getData(), image.getSize());
            bAuto = true;
        }

        void TearDown() override
        {
            bAuto = false;
            answering.reset();
            usingService.reset();
            folder.deleteRecursively();
        }

        VirtualMidiService service;
        User user;
        std::optional<orvik::Dialogs::ScopedAnswerer> answering;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
        juce::File folder { temporaryFolder ("vask-server-faults") };
    };
}

TEST_P (ServerFaultMatrix, FailsWithItsMessageInTimeAndNothingReachesTheKeyboard)
{
    const auto& c = GetParam();
    FirmwareServerStandIn server (folder);
    ASSERT_TRUE (server.isRunning());
    ASSERT_TRUE (server.setMode (c.mode, c.download ? ".bin" : ".xml"));

    if (! c.download)
    {
        // The catalogue's own message, in time.
        juce::ValueTree tree ("untouched");
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (Product::fetchAvailableFirmwares (135, tree).getErrorMessage(), c.message);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, testing_time::hangBoundMs (c.timeoutMs));
        EXPECT_EQ (tree.getType().toString(), "untouched");
    }

    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (100);

    {
        FirmwareUpgradeComponent wizard (135, true);
        Heartbeat heartbeat;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        wizard.doStep1();
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;

        // The steps before the failing one take a second or two of their own.
        EXPECT_LT (tookMs, testing_time::hangBoundMs (c.timeoutMs + 3000.0));
        EXPECT_LT (heartbeat.longestGapMs(), testing_time::freezeMs) << "the message loop froze";

        if (c.download)
        {
            ASSERT_EQ (user.boxes.size(), 1u) << user.titles().joinIntoString ("\n");
            EXPECT_EQ (user.boxes[0].title, "Firmware Download");
            EXPECT_EQ (user.boxes[0].text, c.message);
        }
        else
        {
            // Without a catalogue the wizard asks for a file by hand, saying why in the
            // chooser's title; the user declines.
            EXPECT_TRUE (user.boxes.empty()) << user.titles().joinIntoString ("\n");
            EXPECT_TRUE (user.dialogs.contains ("Choose The Firmware File: the firmware server cannot be reached")) << user.dialogs.joinIntoString (", ");
        }

        // Not one byte of the firmware protocol went out.
        EXPECT_EQ (keyboard.getConnects(), 0);
        EXPECT_EQ (keyboard.getEraseCode(), -1);
        EXPECT_EQ (keyboard.getBlocksWritten(), 0);
        EXPECT_TRUE (keyboard.getImage().empty());
    }

    // The wizard has gone; the unit it left in upgrade mode is let go.
    resetAllFwug0();
    EXPECT_TRUE (waitUntil ([&] { return keyboard.getState() == SimulatedKeyboard::State::normal; }));
}

INSTANTIATE_TEST_SUITE_P (Server, ServerFaultMatrix, ::testing::ValuesIn (serverFaults()),
                          [] (const auto& info) { return info.param.name; });
