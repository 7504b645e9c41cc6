/*
 * Drives three MIDI pieces: the system service on a machine without a sequencer, the parser that
 * cuts raw bytes into messages, and an in-memory service whose ports the tests present and
 * withdraw. A service lists names and opens ports by position; MidiPorts opens by name through the
 * service a ScopedService has installed for its lifetime. Messages sent to an output reach its
 * callback before the sending call returns, so results are read without waiting. Messages from a
 * peer arrive on another thread, so those tests wait on a MidiCollector or sleep.
 */
#include <gtest/gtest.h>

#include <orvik_simulation/orvik_simulation.h>

#include "support/MidiCollector.h"

namespace
{
    struct Received
    {
        std::vector<juce::MidiMessage> messages;
        std::vector<double> times;
    };
}

TEST (SystemMidiService, AMachineWithoutAMidiServiceListsAndOpensNothing)
{
    if (juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "this machine has a MIDI service";

    orvik::SystemMidiService service;
    MidiCollector collector;

    EXPECT_TRUE (service.getOutputNames().isEmpty());
    EXPECT_TRUE (service.getInputNames().isEmpty());
    EXPECT_EQ (service.openOutput (0), nullptr);
    EXPECT_EQ (service.openInput (0, &collector), nullptr);
    EXPECT_EQ (service.openOutput (-1), nullptr);

    // With nothing installed, the program's MIDI goes to the system service, which says why
    // nothing can be opened rather than that nothing is there.
    EXPECT_TRUE (orvik::MidiPorts::getOutputNames().isEmpty());
    orvik::PortProblem why;
    EXPECT_EQ (orvik::MidiPorts::openOutputNamed ("Tonvela 5S (HK III)", false, &why), nullptr);
    EXPECT_TRUE (why.kind == orvik::PortProblem::noService || why.kind == orvik::PortProblem::noAccess) << why.describe ("-");
    EXPECT_TRUE (why.describe ({}).startsWith ("The MIDI service cannot be opened")) << why.describe ({});
}

// The lists move between the look and the opening: only a port of the name asked for is ever
// handed back, otherwise the caller hears that it has gone.
TEST (MidiPorts, AListThatMovesBetweenTheLookAndTheOpeningNeverOpensAnotherPort)
{
    // Makes the race happen on demand: the names are taken first and the first port is withdrawn
    // before they are returned. The caller then holds the 3S at 0 and the 5S at 1, while in the
    // service position 0 already belongs to the 5S, so opening position 0 blindly would hand back
    // the wrong keyboard.
    struct Moving : orvik::VirtualMidiService
    {
        juce::StringArray getOutputNames() override
        {
            auto names = VirtualMidiService::getOutputNames();

            // The first port goes right after this look.
            if (moveAfterLook.exchange (false))
                withdraw (first);

            return names;
        }

        int first = 0;
        // exchange clears the flag as it reads it, so one armed look withdraws the port and later
        // looks see a list that stays put.
        std::atomic<bool> moveAfterLook { false };
    } service;

    service.first = service.presentOutput ("Tonvela 3S (HK III)", [] (const juce::MidiMessage&, double) {});
    service.presentOutput ("Tonvela 5S (HK III)", [] (const juce::MidiMessage&, double) {});
    orvik::MidiPorts::ScopedService using_ (service);

    service.moveAfterLook = true;
    orvik::PortProblem why;
    EXPECT_EQ (orvik::MidiPorts::openOutputNamed ("Tonvela 3S (HK III)", false, &why), nullptr);
    EXPECT_EQ (why.kind, orvik::PortProblem::notFound);

    auto port = orvik::MidiPorts::openOutputNamed ("Tonvela 5S (HK III)", false, &why);
    ASSERT_NE (port, nullptr);
    EXPECT_EQ (port->getName(), "Tonvela 5S (HK III)");

    // Another program takes the device: the opening says so.
    service.holdElsewhere ("Tonvela 5S (HK III)");
    EXPECT_EQ (orvik::MidiPorts::openOutputNamed ("Tonvela 5S (HK III)", false, &why), nullptr);
    EXPECT_EQ (why.kind, orvik::PortProblem::inUse);
    // Being held by another program blocks new openings but leaves a port that was opened earlier
    // connected.
    EXPECT_TRUE (port->isConnected());
    // Relies on consecutive handles: the 5S was presented right after the first port, so its
    // handle is first + 1.
    service.withdraw (service.first + 1);
    EXPECT_FALSE (port->isConnected());
}

// Bytes as a raw MIDI device or a sequencer event carries them, cut anywhere.
TEST (MidiByteStream, WholeMessagesFromAnyCutOfTheBytes)
{
    struct Case { const char* name; std::vector<juce::uint8> bytes; juce::StringArray expected; };

    // Running status lets 3E 7F after 90 3C 7F count as 90 3E 7F. A real-time byte such as F8 is
    // delivered before the message it interrupts and leaves that message intact. Data with no
    // status in force is dropped, a new channel status discards an unfinished exclusive, and an
    // exclusive ends running status, so the last 3C 00 yields nothing.
    const Case cases[] = {
        { "channel messages", { 0x9F, 0x01, 0x02, 0xC0, 0x05, 0xE0, 0x00, 0x40 }, { "9f 01 02", "c0 05", "e0 00 40" } },
        { "running status", { 0x90, 0x3C, 0x7F, 0x3E, 0x7F, 0xB0, 0x01, 0x10, 0x01, 0x20 }, { "90 3c 7f", "90 3e 7f", "b0 01 10", "b0 01 20" } },
        { "system exclusive", { 0xF0, 0x1D, 0x03, 0x00, 0x49, 0x7F, 0xF7, 0xEF, 0x7F, 0x7F }, { "f0 1d 03 00 49 7f f7", "ef 7f 7f" } },
        { "real time inside a message", { 0x90, 0x3C, 0xF8, 0x7F, 0xF0, 0x01, 0xFE, 0xF7 }, { "f8", "90 3c 7f", "fe", "f0 01 f7" } },
        { "stray data and a cut-off exclusive", { 0x01, 0x02, 0xF0, 0x01, 0x02, 0x90, 0x40, 0x00 }, { "90 40 00" } },
        { "no running status after an exclusive", { 0x90, 0x3C, 0x7F, 0xF0, 0xF7, 0x3C, 0x00 }, { "90 3c 7f", "f0 f7" } },
    };

    for (const auto& c : cases)
    {
        // cut runs from one byte at a time to the whole array in one piece, so a split falls at
        // each boundary inside a message at least once.
        for (size_t cut = 1; cut <= c.bytes.size(); ++cut)
        {
            // A new stream per run, because it carries unfinished messages and running status from
            // one feed to the next.
            orvik::MidiByteStream stream;
            juce::StringArray got;
            const auto deliver = [&got] (const juce::MidiMessage& m) { got.add (juce::String::toHexString (m.getRawData(), m.getRawDataSize())); };

            // The last piece may be shorter: 8 bytes fed 3 at a time go in as 3, 3 and 2.
            for (size_t at = 0; at < c.bytes.size(); at += cut)
                stream.feed (c.bytes.data() + at, std::min (cut, c.bytes.size() - at), deliver);

            EXPECT_EQ (got, c.expected) << c.name << ", fed " << cut << " at a time";
        }
    }
}

TEST (VirtualMidiService, PortsAreListedInOrderAndOpenedByPosition)
{
    orvik::VirtualMidiService service;
    Received a, b;

    service.presentOutput ("A", [&a] (const juce::MidiMessage& m, double t) { a.messages.push_back (m); a.times.push_back (t); });
    const auto hb = service.presentOutput ("B", [&b] (const juce::MidiMessage& m, double t) { b.messages.push_back (m); b.times.push_back (t); });
    service.presentInput ("In");

    EXPECT_EQ (service.getOutputNames(), juce::StringArray ({ "A", "B" }));
    EXPECT_EQ (service.getInputNames(), juce::StringArray ({ "In" }));
    EXPECT_EQ (service.openOutput (2), nullptr);

    auto out = service.openOutput (1);
    ASSERT_NE (out, nullptr);
    EXPECT_EQ (out->getName(), "B");

    juce::MidiBuffer buffer;
    // Both events sit at sample position 0, where the buffer keeps the order in which they were
    // added, so the message with 3 is the last of the three received.
    buffer.addEvent (juce::MidiMessage (0x9F, 1, 2), 0);
    buffer.addEvent (juce::MidiMessage (0x9F, 3, 4), 0);
    out->sendMessageNow (juce::MidiMessage (0xEF, 0x7F, 0x7F));
    // Puts at least 2 ms between the two sends, which the times, counted in milliseconds, have to
    // show below.
    juce::Thread::sleep (2);
    out->sendBlockOfMessagesNow (buffer);

    ASSERT_EQ (b.messages.size(), 3u);
    EXPECT_TRUE (a.messages.empty());
    EXPECT_EQ (b.messages[2].getRawData()[1], 3);
    EXPECT_GE (b.times[1] - b.times[0], 2.0);
    EXPECT_LE (b.times[1], b.times[2]);

    // A port taken away disappears, and what is still open to it goes dead.
    service.withdraw (hb);
    EXPECT_EQ (service.getOutputNames(), juce::StringArray ({ "A" }));
    out->sendMessageNow (juce::MidiMessage (0x9F, 5, 6));
    EXPECT_EQ (b.messages.size(), 3u);
}

TEST (VirtualMidiService, PeersAnswerOnTheirOwnThreadOnceTheInputIsStarted)
{
    orvik::VirtualMidiService service;
    const auto in = service.presentInput ("Keys");
    MidiCollector collector;

    auto input = service.openInput (0, &collector);
    ASSERT_NE (input, nullptr);
    EXPECT_EQ (service.numOpenConnections (in), 1);

    service.sendFromPeer (in, juce::MidiMessage (0x9F, 1, 64));
    // Peers answer on another thread, so a message that wrongly got through needs time to turn up.
    juce::Thread::sleep (30);
    EXPECT_TRUE (collector.getMessages().empty());   // not started yet

    input->start();
    // Due 30 ms from now, so the message sent after it overtakes it.
    service.sendFromPeer (in, juce::MidiMessage (0x9F, 2, 64), 30.0);
    service.sendFromPeer (in, juce::MidiMessage (0x9F, 3, 64));
    ASSERT_TRUE (collector.waitFor (2));

    const auto messages = collector.getMessages();
    EXPECT_EQ (messages[0].getNoteNumber(), 3);   // the later one was due first
    EXPECT_EQ (messages[1].getNoteNumber(), 2);
    EXPECT_NE (collector.getThreads()[0], std::this_thread::get_id());

    input->stop();
    service.sendFromPeer (in, juce::MidiMessage (0x9F, 4, 64));
    juce::Thread::sleep (30);
    EXPECT_EQ (collector.getMessages().size(), 2u);

    input.reset();
    EXPECT_EQ (service.numOpenConnections (in), 0);
}

TEST (VirtualMidiService, ClosingAnInputWhileMessagesPourInIsSafe)
{
    orvik::VirtualMidiService service;
    const auto in = service.presentInput ("Keys");

    for (int round = 0; round < 20; ++round)
    {
        // Declared before the input and destroyed at the end of the round, so a callback that ran
        // late would write to a dead object.
        MidiCollector collector;
        auto input = service.openInput (0, &collector);
        input->start();

        for (int i = 0; i < 50; ++i)
            service.sendFromPeer (in, juce::MidiMessage (0x9F, 1, 64));

        // Waits 0, 1 or 2 ms in turn, so the close meets the 50 messages at different stages of
        // delivery.
        juce::Thread::sleep (round % 3);
        input.reset();   // no callback may reach the collector after this
    }

    SUCCEED();
}

TEST (MidiPorts, TestsCanRouteTheProgramsMidiThroughTheVirtualService)
{
    orvik::VirtualMidiService service;
    int received = 0;
    service.presentOutput ("Tonvela 5S (HK III)", [&received] (const juce::MidiMessage&, double) { ++received; });
    service.presentInput ("Tonvela 5S (HK III)");

    auto usingService = std::make_unique<orvik::MidiPorts::ScopedService> (service);
    EXPECT_EQ (orvik::MidiPorts::getOutputNames(), juce::StringArray ({ "Tonvela 5S (HK III)" }));
    // With the default arguments an output name has to match in case, whereas the input below
    // opens under an upper-case name.
    EXPECT_EQ (orvik::MidiPorts::openOutputNamed ("tonvela 5s (hk iii)"), nullptr);

    auto out = orvik::MidiPorts::openOutputNamed ("Tonvela 5S (HK III)");
    ASSERT_NE (out, nullptr);
    out->sendMessageNow (juce::MidiMessage (0x9F, 0, 0));
    EXPECT_EQ (received, 1);

    MidiCollector collector;
    EXPECT_NE (orvik::MidiPorts::openInputNamed ("TONVELA 5S (HK III)", &collector), nullptr);

    usingService = nullptr;
    EXPECT_FALSE (orvik::MidiPorts::getOutputNames().contains ("Tonvela 5S (HK III)"));
}
