// The firmware transfer over MIDI, checked at the simulated keyboard.

#include <gtest/gtest.h>

#include <orvik_firmware/orvik_firmware.h>

#include "support/Hex.h"
#include "support/MidiCollector.h"
#include <orvik_simulation/orvik_simulation.h>
#include "support/TestTiming.h"

namespace
{
    using namespace orvik;
    using Bytes = std::vector<juce::uint8>;

    // Returned as an error although every block has been written: the unit answered the reset with
    // a power-cycle reply, and the user has to switch it off and on. ReplyFaults compares the
    // whole text.
    const juce::String upgradeFailureText = "Your firmware has been upgraded! Power off your unit and wait for 5 seconds, "
                                            "then turn back on for changes to take effect";

    /** Stands in for the wizard: records what the transfer reports. */
    struct Owner : public UpgradeProgressListener
    {
        explicit Owner (int p) : pid (p) {}

        int getUpgradePid() const override                         { return pid; }
        void setPartialProgress2 (int step, int done, int total) override
        {
            // Reports are kept in order, so a test can compare the full sequence and not just the
            // last state.
            progress.push_back ({ step, done, total });
        }
        void setHeading (const juce::String& text) override        { headings.add (text); }

        int pid;
        std::vector<std::array<int, 3>> progress;
        juce::StringArray headings;
    };

    // Copies the bytes out, because a received message need not outlive the callback that delivers
    // it.
    Bytes bytesOf (const juce::MidiMessage& m)      { return Bytes (m.getRawData(), m.getRawData() + m.getRawDataSize()); }

    /** Bytes carried by the nibble notes from a position on, up to the next other message. */
    Bytes nibbleBytes (const std::vector<SimulatedKeyboard::Arrival>& a, size_t from, size_t count)
    {
        // Each note gives one byte, so 9F 05 05 becomes 0x55. The status byte is not looked at, so
        // the range must hold notes only. If the arrivals end early the result is shorter, and the
        // caller's comparison fails.
        Bytes b;

        for (size_t i = from; i < from + count && i < a.size(); ++i)
            b.push_back ((juce::uint8) ((a[i].bytes[1] << 4) | a[i].bytes[2]));

        return b;
    }

    class UpgradeTransfer : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            usingService.emplace (service);
            folder.createDirectory();
            // The keyboard changes mode only after this delay, which is why openInUpgradeMode has
            // to wait for the state.
            keyboard.setUpgradeDelayMs (10);
        }

        void TearDown() override
        {
            // The handler goes first: it was given the owner by reference and holds ports of the
            // service that is still in use at this point.
            handler = nullptr;
            usingService.reset();
            folder.deleteRecursively();
        }

        juce::File imageFile (size_t size, int seed = 1)
        {
            juce::MemoryBlock data (size);

            // 131 * 512 is a multiple of 256, so without the i / 512 term every block would hold
            // the same bytes. With it each block is one higher than the last: for seed 1, block 0
            // starts with 7 and block 1 with 8, so swapped or repeated neighbours show up.
            for (size_t i = 0; i < size; ++i)
                data[i] = (char) ((i * 131 + (size_t) seed * 7 + i / 512) & 0xFF);

            // The name holds the size but not the seed, so a second image of the same size
            // replaces the first.
            auto f = folder.getChildFile ("image" + juce::String ((int) size) + ".bin");
            f.replaceWithData (data.getData(), data.getSize());
            return f;
        }

        /** Asks the keyboard into upgrade mode as the wizard's step 2 does, then opens it as step 3 does. */
        void openInUpgradeMode()
        {
            {
                // The inner scope closes this port before the wait begins, as the request is the
                // only thing sent through it.
                auto out = MidiPorts::openOutputNamed (keyboard.portName());
                ASSERT_NE (out, nullptr);
                sendUpgradeModeRequest (*out, keyboard.getPid());
            }

            // The handler looks for a port by the upgrade name, so it can start only once the
            // keyboard has changed mode.
            ASSERT_TRUE (waitUntil ([this] { return keyboard.getState() == SimulatedKeyboard::State::upgrade; }));
            handler = std::make_unique<MidiInputHandler> (owner);
            handler->start ("Orvik firmware upgrade");
            ASSERT_TRUE (handler->isOpen());
            // Drops the request messages, so that index 0 of the arrivals is the first message of
            // sendProgram.
            keyboard.clearRecords();
        }

        /** Waits with the message loop running. */
        template <typename Check>
        bool waitUntil (Check check, int timeoutMs = testing_time::generousWaitMs)
        {
            // Time is counted in steps of 10 ms, not measured, so a slow machine waits longer
            // rather than giving up early.
            for (int waited = 0; waited < timeoutMs; waited += 10)
            {
                if (check())
                    return true;

                sleep_ms (10);
            }

            // A last look catches a change that came during the final sleep.
            return check();
        }

        VirtualMidiService service;
        std::optional<orvik::MidiPorts::ScopedService> usingService;
        SimulatedKeyboard keyboard { service, 135 };
        // Declared before the handler, which is constructed with a reference to it.
        Owner owner { 135 };
        std::unique_ptr<MidiInputHandler> handler;
        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getNonexistentChildFile ("vask-upgrade", {}, false) };
    };
}

//==============================================================================
TEST (UpgradeProtocol, FramesRequestsAndEraseCodes)
{
    // A frame is ten bytes of 55, the four bytes 1D 03 00 49, a command, a parameter and a
    // checksum. The checksum is the low byte of the sum of the sixteen before it: 0x352 + 0x69 +
    // 0x7F = 0x43A gives 3A for connect, and 0x352 + 0x69 + 0x02 = 0x3BD gives BD for reset.
    EXPECT_EQ (bytesAt (prepareFrame (midiConnect, 0).data(), 17), hexBytes ("55 55 55 55 55 55 55 55 55 55 1D 03 00 49 7F 00 3A"));
    EXPECT_EQ (bytesAt (prepareFrame (midiReset, 0).data(), 17), hexBytes ("55 55 55 55 55 55 55 55 55 55 1D 03 00 49 02 00 BD"));

    // Numbers outside the table, such as 250 and -3, get 0x70 and must not be used as an index.
    // Raising the code by one raises the checksum by one, from 2B to 2C.
    const std::tuple<int, int, int> erase[] = { { 135, 0x70, 0x2B }, { 250, 0x70, 0x2B }, { -3, 0x70, 0x2B }, { 50, 0x71, 0x2C } };

    for (const auto& [pid, code, sum] : erase)
    {
        EXPECT_EQ (calcErase15 (pid), code) << pid;
        EXPECT_EQ (prepareFrame (midiErase, (juce::uint8) calcErase15 (pid))[16], sum) << pid;
    }

    // Counting the exceptions over the first 200 entries catches an entry changed by mistake that
    // the single cases would miss.
    int codes71 = 0;

    for (int pid = 0; pid < 200; ++pid)
        codes71 += erase15[pid] == 0x71 ? 1 : 0;

    EXPECT_EQ (codes71, 4);

    for (int pid : { 110, 111, 112, 113, 114, 126, 133, 134, 135, 136, 137 })
    {
        EXPECT_EQ (calcErase15 (pid), 0x70);
        EXPECT_FALSE (usesShortUpgradeRequest (pid) || getsSecondUpgradeRequest (pid) || endsLongRequestWith7E (pid)) << pid;
    }

    EXPECT_EQ (bytesOf (makeFirmwareUpgradeRequest (135)), hexBytes ("F0 1D 03 01 07 00 7F 7F F7"));
    EXPECT_EQ (bytesOf (makeFirmwareUpgradeRequest (126)), hexBytes ("F0 1D 03 00 6E 00 7F 7F F7"));
    // A second argument of 8 selects the eight-byte form, in which 55 takes the place of 00 7F.
    // The 20 used further down gives the nine-byte form.
    EXPECT_EQ (bytesOf (makeFirmwareUpgradeRequestX (135, 8)), hexBytes ("F0 1D 03 01 07 55 7F F7"));
    // 160 is 1 * 128 + 32, hence 01 20. This product ends with 7E before the F7, where the others
    // here have 7F.
    EXPECT_EQ (bytesOf (makeFirmwareUpgradeRequest (160)), hexBytes ("F0 1D 03 01 20 00 7F 7E F7"));
    EXPECT_EQ (bytesOf (makeFirmwareUpgradeRequestX (21, 20)), hexBytes ("F0 1D 03 00 14 00 7F 7F F7"));   // 21 is addressed as 20
}

TEST (UpgradeProtocol, RequestAttemptsPerProduct)
{
    VirtualMidiService service;
    std::vector<Bytes> received;
    // The port is opened from this service by index, so no redirect is needed. It has to be
    // presented first, and as the only port it has index 0.
    service.presentOutput ("Device", [&received] (const juce::MidiMessage& m, double) { received.push_back (bytesOf (m)); });
    auto out = service.openOutput (0);

    // Each request is preceded by its own EF 7F 7F marker, so product 60 receives four messages:
    // marker and long form, then marker and short form.
    const std::pair<int, std::vector<const char*>> cases[] = {
        { 135, { "EF 7F 7F", "F0 1D 03 01 07 00 7F 7F F7" } },
        { 80,  { "EF 7F 7F", "F0 1D 03 00 50 55 7F F7" } },                                          // the short form
        { 60,  { "EF 7F 7F", "F0 1D 03 00 3C 00 7F 7F F7", "EF 7F 7F", "F0 1D 03 00 3C 55 7F F7" } },   // and a second request
    };

    for (const auto& [pid, expected] : cases)
    {
        received.clear();
        sendUpgradeModeRequest (*out, pid);
        ASSERT_EQ (received.size(), expected.size()) << pid;

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ (received[i], hexBytes (expected[i])) << pid << " message " << i;
    }
}

TEST (UpgradeProtocol, RepliesSetTheirFlagsOnly)
{
    Owner owner (135);
    MidiInputHandler handler (owner);
    EXPECT_EQ (handler.get_pid(), 135);

    // The flag is a pointer to member, so one loop can check any of them; nullptr means that no
    // flag may be set.
    struct Case { Bytes message; std::atomic<bool> MidiInputHandler::* flag; };

    // Note 01 carries two replies that differ in velocity: 7F is the power cycle and 00 the write
    // reply. The latter is a velocity-0 note, which JUCE's isNoteOn does not count by default, yet
    // it has to set its flag. Another channel, an unknown note or a SysEx message sets nothing.
    const Case cases[] = {
        { hexBytes ("9F 01 7F"), &MidiInputHandler::bPowerCycle },
        { hexBytes ("9F 7F 40"), &MidiInputHandler::bConnectAck },
        { hexBytes ("9F 00 01"), &MidiInputHandler::bEraseAck },
        { hexBytes ("9F 01 00"), &MidiInputHandler::bWriteAck },
        { hexBytes ("9F 02 10"), &MidiInputHandler::bResetAck },
        { hexBytes ("9F 03 10"), &MidiInputHandler::bNote3 },
        { hexBytes ("9E 01 40"), nullptr },
        { hexBytes ("9F 05 40"), nullptr },
        { hexBytes ("F0 1D 03 F7"), nullptr },
    };

    for (const auto& c : cases)
    {
        // Flags stay set until they are cleared, so without this a reply from an earlier case
        // would show up in the next.
        handler.resetStatusBits();
        handler.handleIncomingMidiMessage (nullptr, juce::MidiMessage (c.message.data(), (int) c.message.size()));

        for (auto flag : { &MidiInputHandler::bResetAck, &MidiInputHandler::bWriteAck, &MidiInputHandler::bEraseAck,
                           &MidiInputHandler::bConnectAck, &MidiInputHandler::bPowerCycle, &MidiInputHandler::bSpare,
                           &MidiInputHandler::bNote3 })
            EXPECT_EQ ((handler.*flag).load(), flag == c.flag) << juce::String::toHexString (c.message.data(), (int) c.message.size());
    }
}

//==============================================================================
TEST_F (UpgradeTransfer, OneBlockOnTheWire)
{
    openInUpgradeMode();
    const auto file = imageFile (512);
    handler->openProgram (file);
    ASSERT_TRUE (handler->sendProgram().wasOk());

    const auto a = keyboard.getArrivals();
    ASSERT_GE (a.size(), 18u);
    EXPECT_EQ (a[0].bytes, hexBytes ("EF 7F 7F"));
    EXPECT_EQ (a[1].bytes, hexBytes ("9F 05 05"));
    // The seventeenth note of the connect frame ends it with its checksum 3A.
    EXPECT_EQ (a[17].bytes, hexBytes ("9F 03 0A"));
    EXPECT_EQ (a[18].bytes, hexBytes ("EF 7F 7F"));
    // The erase frame starts at 19, after the second marker. Its parameter is the erase code 70
    // for product 135.
    EXPECT_EQ (nibbleBytes (a, 19, 17), hexBytes ("55 55 55 55 55 55 55 55 55 55 1D 03 00 49 00 70 2B"));

    // The block carries counter 0 and no marker before it.
    EXPECT_EQ (nibbleBytes (a, 36, 17), hexBytes ("55 55 55 55 55 55 55 55 55 55 1D 03 00 49 01 00 00"));
    // In order: marker, connect frame, marker, erase frame, the block, marker, reset frame, which
    // is 584 messages. The block's 530 notes are 17 for its header, 512 for the image and one
    // more.
    EXPECT_EQ (a.size(), 1u + 17 + 1 + 17 + 530 + 1 + 17);

    juce::MemoryBlock sent;
    file.loadFileAsData (sent);
    EXPECT_EQ (keyboard.getImage(), bytesAt (static_cast<const juce::uint8*> (sent.getData()), 512));
    EXPECT_EQ (keyboard.getEraseCode(), 0x70);
    EXPECT_EQ (keyboard.getResets(), 1);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");

    using P = std::array<int, 3>;
    // The total is the image size plus 3, so 512 gives 515. After the first reports of 0, 1 and 2
    // the done count follows the image bytes and ends at 512.
    EXPECT_EQ (owner.progress, (std::vector<P> { { 4, 0, 515 }, { 4, 1, 515 }, { 4, 2, 515 }, { 4, 512, 515 } }));
    EXPECT_EQ (owner.headings, juce::StringArray ({ "Connecting...", "Erasing...", "Installing...", "Resetting..." }));

    // Pauses: one after every second message, with the message loop running.
    for (size_t i = 1; i + 1 < a.size(); i += 2)
        EXPECT_GE (a[i + 1].timeMs - a[i].timeMs, 1.0) << "after message " << i;
}

TEST_F (UpgradeTransfer, TheLastBlockIsFilledWithZeros)
{
    openInUpgradeMode();
    const auto file = imageFile (1000);
    handler->openProgram (file);
    // The size stays that of the file; the filling appears only in what is sent.
    EXPECT_EQ (handler->getFirmwareSize(), 1000u);
    ASSERT_TRUE (handler->sendProgram().wasOk());

    juce::MemoryBlock sent;
    file.loadFileAsData (sent);
    auto expected = bytesAt (static_cast<const juce::uint8*> (sent.getData()), 1000);
    // 1000 bytes are one full block and 488 bytes of a second, so 24 zeros complete it.
    expected.resize (1024, 0);
    EXPECT_EQ (keyboard.getImage(), expected);
    // Done counts whole blocks and the total is 1000 + 3, so the last report is larger than its
    // total.
    EXPECT_EQ (owner.progress.back(), (std::array<int, 3> { 4, 1024, 1003 }));
}

TEST_F (UpgradeTransfer, ImagesOfTheWrongSizeOrNoPorts)
{
    MidiInputHandler idle (owner);
    // This handler has neither a port nor an image, and the message shows that the port is checked
    // first.
    EXPECT_EQ (idle.sendProgram().getErrorMessage(), "No MIDI input device is open");

    openInUpgradeMode();

    // 511 is one byte short of the single block that OneBlockOnTheWire sends successfully.
    for (size_t size : { (size_t) 511, (size_t) 0x200000 })
    {
        handler->openProgram (imageFile (size));
        EXPECT_EQ (handler->sendProgram().getErrorMessage(), "Firmware exception!") << size;
    }

    handler->openProgram (folder.getChildFile ("missing.bin"));
    // Opening a missing file also drops the image opened before it, so an old image cannot be sent
    // by accident.
    EXPECT_EQ (handler->getFirmwareSize(), 0u);
    EXPECT_EQ (handler->sendProgram().getErrorMessage(), "Firmware exception!");
    // The size is checked before the connect frame, so a refused image leaves the keyboard
    // untouched.
    EXPECT_TRUE (keyboard.getArrivals().empty());
}

TEST_F (UpgradeTransfer, ReplyFaults)
{
    struct Case
    {
        const char* name;
        SimulatedKeyboard::Faults faults;
        const char* message;      // empty for success
        int blocksWritten;
    };

    // Starts from default faults and changes one, so each case tests a single failure.
    auto with = [] (auto change) { SimulatedKeyboard::Faults f; change (f); return f; };

    // Only a missing connect reply stops the transfer before the blocks. The erase and reset
    // replies may be missing and the result is still a success.
    const Case cases[] = {
        { "no connect reply", with ([] (auto& f) { f.noConnectReply = true; }),    "Could not connect to hardware", 0 },
        { "power cycle",      with ([] (auto& f) { f.powerCycleOnReset = true; }), upgradeFailureText.toRawUTF8(), 2 },
        { "no reset reply",   with ([] (auto& f) { f.noResetReply = true; }),      "", 2 },
        { "no erase reply",   with ([] (auto& f) { f.noEraseReply = true; }),      "", 2 },
    };

    for (const auto& c : cases)
    {
        openInUpgradeMode();
        keyboard.setFaults (c.faults);
        handler->openProgram (imageFile (1024));

        const auto result = handler->sendProgram();
        EXPECT_EQ (result.getErrorMessage(), juce::String (c.message)) << c.name;
        EXPECT_EQ (keyboard.getBlocksWritten(), c.blocksWritten) << c.name;

        keyboard.setFaults ({});
        // Returns the keyboard from whatever state the case left it in, after its faults are
        // cleared, so that the next case can request upgrade mode again.
        keyboard.powerCycle();
        handler = nullptr;
    }
}

TEST_F (UpgradeTransfer, ALostBlockReplyIsWaitedForOnceMore)
{
    openInUpgradeMode();
    SimulatedKeyboard::Faults faults;
    faults.lostReplyBlock = 0;
    faults.lostReplies = 1;
    keyboard.setFaults (faults);
    handler->openProgram (imageFile (1024));
    EXPECT_TRUE (handler->sendProgram().wasOk());
    // Two blocks and not three: the sender waits again for the reply but does not send the block
    // again.
    EXPECT_EQ (keyboard.getBlocksWritten(), 2);
}

TEST_F (UpgradeTransfer, ABlockReplyLostTwiceEndsTheTransfer)
{
    openInUpgradeMode();
    SimulatedKeyboard::Faults faults;
    faults.lostReplyBlock = 0;
    faults.lostReplies = 2;
    keyboard.setFaults (faults);
    handler->openProgram (imageFile (1024));
    EXPECT_EQ (handler->sendProgram().getErrorMessage(), "Could not write new firmware");

    // Nothing more is sent: no second block, no reset.
    EXPECT_EQ (keyboard.getBlocksWritten(), 1);
    EXPECT_EQ (keyboard.getResets(), 0);
    // The 530 notes are counted once, which shows that the block was not repeated before giving
    // up.
    EXPECT_EQ (keyboard.getArrivals().size(), 1u + 17 + 1 + 17 + 530);
}

TEST_F (UpgradeTransfer, TheBlockCounterWrapsAfter255)
{
    openInUpgradeMode();
    // 257 blocks is the smallest image that passes the wrap: blocks 0 to 255 use up the one-byte
    // counter, and block 256 carries 0 again.
    const auto file = imageFile (257 * 512);
    handler->openProgram (file);
    ASSERT_TRUE (handler->sendProgram().wasOk());

    juce::MemoryBlock sent;
    file.loadFileAsData (sent);
    EXPECT_EQ (keyboard.getBlocksWritten(), 257);
    EXPECT_EQ (keyboard.getImage(), bytesAt (static_cast<const juce::uint8*> (sent.getData()), 257 * 512));
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations()[0];
}

TEST_F (UpgradeTransfer, TheBroadcastBringsEveryUnitBackToNormal)
{
    SimulatedKeyboard second (service, 133);
    second.setUpgradeDelayMs (10);

    // Each unit is addressed by its normal port name, which works because neither has been asked
    // to change mode before its own turn.
    for (auto* k : { &keyboard, &second })
    {
        auto out = MidiPorts::openOutputNamed (k->portName());
        ASSERT_NE (out, nullptr);
        sendUpgradeModeRequest (*out, k->getPid());
    }

    // Both units share one name in upgrade mode, so the broadcast may start only when two ports
    // are listed under it.
    ASSERT_TRUE (waitUntil ([&] { return numberForDevice ("Orvik firmware upgrade", true) == 2; }));

    EXPECT_TRUE (resetAllFwug0());
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);
    EXPECT_EQ (second.getState(), SimulatedKeyboard::State::normal);
    // One reset each shows that the broadcast reached both units and was not repeated to either.
    EXPECT_EQ (keyboard.getResets(), 1);
    EXPECT_EQ (second.getResets(), 1);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations()[0];

    // A unit that stays in upgrade mode is counted.
    SimulatedKeyboard::Faults stubborn;
    // With this fault the keyboard answers the reset but does not return to normal, so the
    // broadcast has to report false.
    stubborn.powerCycleOnReset = true;
    keyboard.setFaults (stubborn);
    {
        auto out = MidiPorts::openOutputNamed (keyboard.portName());
        sendUpgradeModeRequest (*out, keyboard.getPid());
    }
    ASSERT_TRUE (waitUntil ([&] { return keyboard.getState() == SimulatedKeyboard::State::upgrade; }));
    EXPECT_FALSE (resetAllFwug0());
}

TEST (UpgradeProtocol, TheWaitRunsTheMessageLoop)
{
    int fired = 0;
    // The timer fires from the message loop, so a wait that merely blocked the thread would leave
    // the count at 0.
    juce::Timer::callAfterDelay (10, [&fired] { ++fired; });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    sleep_ms (250);
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - start, 250.0);
    EXPECT_EQ (fired, 1);

    juce::MessageManager::callAsync ([&fired] { ++fired; });
    // Even a wait of zero has to deliver messages that are already queued before it returns.
    sleep_ms (0);
    EXPECT_EQ (fired, 2);
}
