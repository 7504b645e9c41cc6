// The simulated keyboard is the peer every transfer test trusts, so it is tested here on
// its own, against messages built by hand from the protocol descriptions.

#include <gtest/gtest.h>

#include "support/MidiCollector.h"
#include <orvik_simulation/orvik_simulation.h>
#include "support/TestTiming.h"

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Pitch bend at full scale on channel 16. It opens a frame, a mapping transfer and an upgrade
    // request, and closes the notes of a transfer; data blocks go without it.
    juce::MidiMessage marker()              { return juce::MidiMessage (0xEF, 0x7F, 0x7F); }
    // One byte travels as a note on channel 16, the high half as note number and the low half as
    // velocity: 0x49 becomes 9F 04 09. Both data bytes stay within MIDI's 7 bits this way.
    juce::MidiMessage nibble (int b)        { return juce::MidiMessage (0x9F, (b >> 4) & 0x0F, b & 0x0F); }
    juce::MidiMessage endMessage()          { return juce::MidiMessage (0x9E, 0x7F, 0x7F); }

    juce::MidiMessage sysex (const Bytes& b)
    {
        return juce::MidiMessage (b.data(), (int) b.size());
    }

    // Exclusive data may not exceed 0x7F, so the product number is split into 7-bit parts: 135
    // goes as 01 07.
    juce::MidiMessage mappingStart (int product, int modeNumber)
    {
        return sysex ({ 0xF0, 0x1D, 0x03, (juce::uint8) (product >> 7), (juce::uint8) (product % 128), 0x00,
                        (juce::uint8) modeNumber, 0x7F, 0xF7 });
    }

    // The long form has the layout of mappingStart with 0x7F where the mode number stands; the
    // short form has 0x55 before a single 0x7F and is one byte shorter. The keyboard takes both.
    juce::MidiMessage upgradeRequest (int address, bool shortForm = false)
    {
        const auto hi = (juce::uint8) (address >> 7), lo = (juce::uint8) (address % 128);

        if (shortForm)
            return sysex ({ 0xF0, 0x1D, 0x03, hi, lo, 0x55, 0x7F, 0xF7 });

        return sysex ({ 0xF0, 0x1D, 0x03, hi, lo, 0x00, 0x7F, 0x7F, 0xF7 });
    }

    // Ten bytes of 0x55, four fixed bytes, command, parameter and a sum make 17 bytes. The sum is
    // kept modulo 256: for 7F 00 it is 850 + 105 + 127 = 1082, which leaves 0x3A. Command 01 heads
    // a data block and carries 0 here, because its sum follows the data.
    Bytes frame (int command, int parameter)
    {
        Bytes f (10, 0x55);
        f.insert (f.end(), { 0x1D, 0x03, 0x00, 0x49, (juce::uint8) command, (juce::uint8) parameter });
        int sum = 0;

        for (auto b : f)
            sum += b;

        f.push_back (command == 0x01 ? 0 : (juce::uint8) (sum & 0xFF));
        return f;
    }

    // The closing sum covers header and data, so 512 data bytes make a block of 530. With counter
    // 0 and zero data it is 955 + 1 = 956, which leaves 0xBC in 8 bits. The counter is masked, so
    // block 256 goes out as 0.
    Bytes block (int counter, const Bytes& data)
    {
        auto b = frame (0x01, counter & 0xFF);
        b.insert (b.end(), data.begin(), data.end());
        int sum = 0;

        for (auto x : b)
            sum += x;

        b.push_back ((juce::uint8) (sum & 0xFF));
        return b;
    }

    // 31 shares no factor with 256, so the bytes run through all 256 values before repeating: seed
    // 3 starts 3, 34, 65. Neighbours differ, so a lost or shifted byte shows up in a comparison.
    Bytes pattern (size_t size, int seed)
    {
        Bytes b (size);

        for (size_t i = 0; i < size; ++i)
            b[i] = (juce::uint8) ((i * 31 + (size_t) seed) & 0xFF);

        return b;
    }

    /** The program's side of a conversation with the keyboard, built by hand. */
    struct Host
    {
        explicit Host (orvik::VirtualMidiService& s) : service (s) {}

        // The old ports are closed before the new ones are looked up, also when the result is
        // false; send must not be called after that, as output is null. replies is kept, so its
        // count runs on over a reopening.
        bool open (const juce::String& name)
        {
            output = nullptr;
            input = nullptr;
            const auto o = service.getOutputNames().indexOf (name);
            const auto i = service.getInputNames().indexOf (name);

            if (o < 0 || i < 0)
                return false;

            output = service.openOutput (o);
            input = service.openInput (i, &replies);
            input->start();
            return true;
        }

        void send (const juce::MidiMessage& m)     { output->sendMessageNow (m); }
        void sendBytes (const Bytes& bytes)         { for (auto b : bytes) send (nibble (b)); }
        void sendFrame (const Bytes& f)             { send (marker()); sendBytes (f); }

        orvik::VirtualMidiService& service;
        MidiCollector replies;      // outlives the input port that calls it
        std::unique_ptr<orvik::MidiOutputPort> output;
        std::unique_ptr<orvik::MidiInputPort> input;
    };

    // 142 bytes become 146 messages: two markers, the start, the end and one note per byte.
    void sendTransfer (Host& host, int product, int mode, const Bytes& bytes)
    {
        host.send (marker());
        host.send (mappingStart (product, mode));

        for (auto b : bytes)
            host.send (nibble (b));

        host.send (marker());
        host.send (endMessage());
    }

    /** Brings the keyboard into upgrade mode and opens the host on its upgrade ports. */
    void enterUpgradeMode (SimulatedKeyboard& keyboard, Host& host)
    {
        // An ASSERT that fails in here leaves this helper, not the test that called it. The switch
        // happens after the upgrade delay, so the state is polled, and the host has to reopen
        // because the normal ports disappear with the request.
        ASSERT_TRUE (host.open (keyboard.portName()));
        host.send (marker());
        host.send (upgradeRequest (keyboard.getPid()));
        ASSERT_TRUE (eventually ([&] { return keyboard.getState() == SimulatedKeyboard::State::upgrade; }));
        ASSERT_TRUE (host.open (SimulatedKeyboard::upgradePortName));
    }

    int noteOf (const juce::MidiMessage& m)         { return m.getRawData()[1]; }
    int velocityOf (const juce::MidiMessage& m)     { return m.getRawData()[2]; }
}

//==============================================================================
TEST (SimulatedKeyboard, PresentsItsModelsPorts)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard plain (service, 135);
    SimulatedKeyboard numbered (service, 133, 2);

    EXPECT_EQ (service.getOutputNames(),
               juce::StringArray ({ "Tonvela 5S (HK III)", "Tonvela 3S (HK III) Port 1", "Tonvela 3S (HK III) Port 2" }));
    EXPECT_EQ (service.getInputNames(), service.getOutputNames());
    EXPECT_EQ (SimulatedKeyboard::modelName (137), "Tonvela 8S (HK III)");
}

TEST (SimulatedKeyboard, DecodesAMappingTransfer)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    Host host (service);
    ASSERT_TRUE (host.open (keyboard.portName()));

    const auto bytes = pattern (142, 3);
    sendTransfer (host, 135, 2, bytes);

    ASSERT_EQ (keyboard.getMappings().size(), 1u);
    const auto mapping = keyboard.getMappings()[0];
    EXPECT_EQ (mapping.product, 135);
    EXPECT_EQ (mapping.mode, 2);
    EXPECT_EQ (mapping.bytes, bytes);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");
    EXPECT_EQ (keyboard.getArrivals().size(), 146u);
}

TEST (SimulatedKeyboard, ReportsEveryDeviationFromTheTransfer)
{
    const auto good = pattern (142, 0);

    // A broken transfer must leave a deviation and no mapping, not even a shortened one from 141
    // of the 142 notes.
    const std::vector<std::pair<const char*, std::function<void (Host&)>>> cases = {
        { "no first marker", [&] (Host& h) { h.send (mappingStart (133, 1)); for (auto b : good) h.send (nibble (b)); h.send (marker()); h.send (endMessage()); } },
        { "a note short", [&] (Host& h) { sendTransfer (h, 133, 1, Bytes (good.begin(), good.end() - 1)); } },
        { "no closing marker", [&] (Host& h) { h.send (marker()); h.send (mappingStart (133, 1)); for (auto b : good) h.send (nibble (b)); h.send (endMessage()); } },
        { "a note on channel 15", [&] (Host& h) { h.send (marker()); h.send (mappingStart (133, 1)); h.send (juce::MidiMessage (0x9E, 1, 2)); } },
        { "more than a nibble", [&] (Host& h) { h.send (marker()); h.send (mappingStart (133, 1)); h.send (juce::MidiMessage (0x9F, 0x12, 0)); } },
        { "end out of order", [&] (Host& h) { h.send (endMessage()); } },
        { "a note before the start", [&] (Host& h) { h.send (marker()); h.send (nibble (1)); } },
    };

    for (const auto& [name, send] : cases)
    {
        // Deviations pile up in a keyboard, so each case gets a new one; otherwise an earlier
        // report would hide a case that goes unnoticed.
        orvik::VirtualMidiService service;
        SimulatedKeyboard keyboard (service, 133);
        Host host (service);
        ASSERT_TRUE (host.open (keyboard.portName()));
        send (host);
        EXPECT_FALSE (keyboard.getDeviations().isEmpty()) << name;
        EXPECT_TRUE (keyboard.getMappings().empty()) << name;
    }
}

TEST (SimulatedKeyboard, EntersUpgradeModeOnlyWhenAddressed)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (50);
    Host host (service);
    ASSERT_TRUE (host.open (keyboard.portName()));

    host.send (marker());
    host.send (upgradeRequest (134));
    host.send (upgradeRequest (135));   // without its marker
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);

    host.send (marker());
    host.send (upgradeRequest (135, true));
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::enteringUpgrade);
    EXPECT_TRUE (service.getOutputNames().isEmpty());   // the normal ports go at once

    ASSERT_TRUE (eventually ([&] { return keyboard.getState() == SimulatedKeyboard::State::upgrade; }));
    EXPECT_EQ (service.getOutputNames(), juce::StringArray ({ "Orvik firmware upgrade" }));
    EXPECT_EQ (service.getInputNames(), juce::StringArray ({ "Orvik firmware upgrade" }));
    // The request for 134 counts though it is not obeyed; with the short form for 135 that makes
    // 2.
    EXPECT_EQ (keyboard.getUpgradeRequests(), 2);   // the one without its marker is not taken
    EXPECT_TRUE (keyboard.getDeviations()[0].contains ("without a start marker"));

    keyboard.powerCycle();
    EXPECT_EQ (service.getOutputNames(), juce::StringArray ({ "Tonvela 5S (HK III)" }));
}

TEST (SimulatedKeyboard, CanBeToldToIgnoreUpgradeRequests)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 137);
    // Sets the first member of Faults by position, so reordering the members would change what
    // this test switches on.
    keyboard.setFaults ({ true });
    Host host (service);
    ASSERT_TRUE (host.open (keyboard.portName()));
    host.send (marker());
    host.send (upgradeRequest (137));
    juce::Thread::sleep (20);
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::normal);   // told to ignore requests
}

TEST (SimulatedKeyboard, SpeaksTheUpgradeProtocol)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (10);
    Host host (service);
    enterUpgradeMode (keyboard, host);

    // The upgrade runs in the order connect (7F), erase (00), blocks (01), reset (02), with a
    // reply awaited after each. The reply's note repeats the command byte, so 0x7F comes back as
    // 127.
    host.sendFrame (frame (0x7F, 0x00));
    ASSERT_TRUE (host.replies.waitFor (1));
    host.sendFrame (frame (0x00, 0x70));
    ASSERT_TRUE (host.replies.waitFor (2));

    const auto image = pattern (3 * 512, 7);

    for (int k = 0; k < 3; ++k)
    {
        host.sendBytes (block (k, Bytes (image.begin() + k * 512, image.begin() + (k + 1) * 512)));
        // waitFor counts from the start of the conversation: the connect and erase replies come
        // before block 0's, which is number 3.
        ASSERT_TRUE (host.replies.waitFor ((size_t) (3 + k)));
    }

    host.sendFrame (frame (0x02, 0x00));
    ASSERT_TRUE (host.replies.waitFor (6));

    const auto replies = host.replies.getMessages();
    const int expectedNotes[] = { 127, 0, 1, 1, 1, 2 };

    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (replies[i].getRawData()[0], 0x9F);
        EXPECT_EQ (noteOf (replies[i]), expectedNotes[i]);
        EXPECT_NE (velocityOf (replies[i]), 127);
    }

    EXPECT_EQ (keyboard.getImage(), image);
    EXPECT_EQ (keyboard.getEraseCode(), 0x70);
    EXPECT_EQ (keyboard.getBlocksWritten(), 3);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations().joinIntoString ("\n");

    // After the reset it comes back in normal mode.
    ASSERT_TRUE (eventually ([&] { return keyboard.getState() == SimulatedKeyboard::State::normal; }));
    EXPECT_EQ (service.getOutputNames(), juce::StringArray ({ "Tonvela 5S (HK III)" }));
}

TEST (SimulatedKeyboard, ChecksFramesBlocksAndCounters)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (0);
    Host host (service);
    enterUpgradeMode (keyboard, host);

    auto badSum = frame (0x7F, 0x00);
    // Index 16 is the sum, after 10 + 6 bytes; flipping one bit is sure to make it wrong.
    badSum[16] ^= 1;
    host.sendFrame (badSum);
    EXPECT_TRUE (keyboard.getDeviations()[0].contains ("checksum"));

    host.sendBytes (frame (0x00, 0x70));                                   // no marker
    EXPECT_TRUE (keyboard.getDeviations()[1].contains ("marker"));

    // Each mistake has to add exactly one deviation, or the indices below would slip. The block
    // numbered 5 still takes the place of block 0, so the next ones are numbered 1 and 2 and raise
    // no counter deviation.
    host.sendBytes (block (5, Bytes (512, 0)));                            // counter should be 0
    EXPECT_TRUE (keyboard.getDeviations()[2].contains ("counter"));

    host.send (marker());
    host.sendBytes (block (1, Bytes (512, 0)));                            // marker before a block
    EXPECT_TRUE (keyboard.getDeviations()[3].contains ("marker"));

    auto badBlock = block (2, Bytes (512, 1));
    badBlock.back() ^= 0xFF;
    host.sendBytes (badBlock);
    EXPECT_TRUE (keyboard.getDeviations()[4].contains ("checksum"));

    // 512 zero bytes with counter 0 sum to 0xBC, as the protocol's worked example says.
    EXPECT_EQ (block (0, Bytes (512, 0)).back(), 0xBC);
}

TEST (SimulatedKeyboard, TheBlockCounterWrapsAfter255)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (0);
    Host host (service);
    enterUpgradeMode (keyboard, host);

    host.sendFrame (frame (0x00, 0x70));

    // Block 255 is followed by one with counter 0. Filling each block with its own number shows
    // that the data is appended and does not start over: offset 255 * 512 holds 255, and the 257th
    // block follows at 256 * 512.
    for (int k = 0; k < 257; ++k)
        host.sendBytes (block (k, Bytes (512, (juce::uint8) k)));

    EXPECT_EQ (keyboard.getBlocksWritten(), 257);
    EXPECT_EQ (keyboard.getImage()[256 * 512], 0);
    EXPECT_EQ (keyboard.getImage()[255 * 512], 255);
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations()[0];
}

TEST (SimulatedKeyboard, FaultSwitches)
{
    struct Case
    {
        const char* name;
        SimulatedKeyboard::Faults faults;
        std::vector<int> expectedNotes;   // replies to: connect, erase, blocks 0 to 2, reset; 1000 + n: velocity 127
    };

    auto with = [] (auto change) { SimulatedKeyboard::Faults f; change (f); return f; };

    // A suppressed reply is simply missing from the sequence: three blocks give 1, 1, 1 and a
    // silenced one leaves 1, 1. The test waits for nothing between frames, so it goes on past a
    // missing answer.
    const Case cases[] = {
        { "none",              {},                                                            { 127, 0, 1, 1, 1, 2 } },
        { "no connect reply",  with ([] (auto& f) { f.noConnectReply = true; }),              { 0, 1, 1, 1, 2 } },
        { "no erase reply",    with ([] (auto& f) { f.noEraseReply = true; }),                { 127, 1, 1, 1, 2 } },
        { "no reset reply",    with ([] (auto& f) { f.noResetReply = true; }),                { 127, 0, 1, 1, 1 } },
        { "no reply to 1",     with ([] (auto& f) { f.noReplyToBlock = 1; }),                 { 127, 0, 1, 1, 2 } },
        { "one lost reply",    with ([] (auto& f) { f.lostReplyBlock = 0; }),                 { 127, 0, 1, 1, 2 } },
        { "power cycle",       with ([] (auto& f) { f.powerCycleOnReset = true; }),           { 127, 0, 1, 1, 1, 1002 } },
    };

    for (const auto& c : cases)
    {
        orvik::VirtualMidiService service;
        SimulatedKeyboard keyboard (service, 135);
        keyboard.setUpgradeDelayMs (0);
        Host host (service);
        enterUpgradeMode (keyboard, host);
        // Set once upgrade mode is reached, so that a fault cannot spoil the way there.
        keyboard.setFaults (c.faults);

        host.sendFrame (frame (0x7F, 0));
        host.sendFrame (frame (0x00, 0x70));

        for (int k = 0; k < 3; ++k)
            host.sendBytes (block (k, Bytes (512, 9)));

        host.sendFrame (frame (0x02, 0));
        // The result is not checked, as the comparison below shows which replies are missing. The
        // sleep that follows gives a surplus reply time to arrive, which the wait alone would
        // miss.
        host.replies.waitFor (c.expectedNotes.size(), testing_time::generousWaitMs);
        juce::Thread::sleep (20);

        std::vector<int> notes;

        for (const auto& m : host.replies.getMessages())
            notes.push_back ((velocityOf (m) == 127 ? 1000 : 0) + noteOf (m));

        EXPECT_EQ (notes, c.expectedNotes) << c.name;
        EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << c.name;
    }
}

TEST (SimulatedKeyboard, LateRepliesAndVanishing)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (0);
    Host host (service);
    enterUpgradeMode (keyboard, host);

    SimulatedKeyboard::Faults faults;
    faults.replyDelayMs = 80;
    faults.vanishAtBlock = 1;
    keyboard.setFaults (faults);

    const auto sent = juce::Time::getMillisecondCounterHiRes();
    host.sendFrame (frame (0x7F, 0));
    ASSERT_TRUE (host.replies.waitFor (1));
    // 79 instead of 80 leaves a millisecond for timer rounding.
    EXPECT_GE (juce::Time::getMillisecondCounterHiRes() - sent, 79.0);

    host.sendBytes (block (0, Bytes (512, 0)));
    host.sendBytes (block (1, Bytes (512, 0)));
    EXPECT_EQ (keyboard.getState(), SimulatedKeyboard::State::gone);
    EXPECT_TRUE (service.getOutputNames().isEmpty());

    host.sendBytes (block (2, Bytes (512, 0)));   // into the void
    // Longer than the 80 ms reply delay, so block 0's pending reply can still arrive. With the one
    // to the connect that makes 2; block 1 is written but not answered, and block 2 is neither.
    juce::Thread::sleep (150);
    EXPECT_EQ (host.replies.getMessages().size(), 2u);
    EXPECT_EQ (keyboard.getBlocksWritten(), 2);
}

TEST (SimulatedKeyboard, LateAndRepeatedAnswersFollowTheProgramsWaits)
{
    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (0);
    Host host (service);
    enterUpgradeMode (keyboard, host);

    // Block 0's answer is held back by 100 ms. Block 1's answer is lost twice and repeated every
    // 100 ms, so the third copy gets through at 200 ms.
    SimulatedKeyboard::Faults faults;
    faults.lateReplyBlock = 0;
    faults.lateReplyMs = 100;
    faults.lostReplyBlock = 1;
    faults.lostReplies = 2;
    faults.replyRepeatMs = 100;
    keyboard.setFaults (faults);

    host.sendBytes (block (0, Bytes (512, 0)));
    host.sendBytes (block (1, Bytes (512, 0)));

    // However long the wall clock runs, nothing comes while the program is not waiting.
    juce::Thread::sleep (300);
    EXPECT_TRUE (host.replies.getMessages().empty());

    // The delays run on WaitClock, which the test moves by hand: 99 ms are not enough and one more
    // makes 100. The real sleep gives a reply that comes too early the chance to show itself.
    orvik::WaitClock::add (99);
    juce::Thread::sleep (50);
    EXPECT_TRUE (host.replies.getMessages().empty());
    orvik::WaitClock::add (1);
    ASSERT_TRUE (host.replies.waitFor (1)) << "the late answer to block 0";

    // Block 1's answer, lost twice, comes once the program has waited twice 100 ms.
    orvik::WaitClock::add (99);
    juce::Thread::sleep (50);
    EXPECT_EQ (host.replies.getMessages().size(), 1u);
    orvik::WaitClock::add (1);
    ASSERT_TRUE (host.replies.waitFor (2)) << "the repeated answer to block 1";
    EXPECT_TRUE (keyboard.getDeviations().isEmpty()) << keyboard.getDeviations()[0];
}
