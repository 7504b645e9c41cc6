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

    // With nothing installed, the program's MIDI goes to the system service.
    EXPECT_TRUE (orvik::MidiPorts::getOutputNames().isEmpty());
    EXPECT_EQ (orvik::MidiPorts::openOutputNamed ("Tonvela 5S (HK III)"), nullptr);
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
    buffer.addEvent (juce::MidiMessage (0x9F, 1, 2), 0);
    buffer.addEvent (juce::MidiMessage (0x9F, 3, 4), 0);
    out->sendMessageNow (juce::MidiMessage (0xEF, 0x7F, 0x7F));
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
    juce::Thread::sleep (30);
    EXPECT_TRUE (collector.getMessages().empty());   // not started yet

    input->start();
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
        MidiCollector collector;
        auto input = service.openInput (0, &collector);
        input->start();

        for (int i = 0; i < 50; ++i)
            service.sendFromPeer (in, juce::MidiMessage (0x9F, 1, 64));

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
