/*
 * Carries the live tables to a keyboard over a named MIDI port, blocking the caller until the last
 * message is handed over. Problems with the service, the name or the port return before anything
 * is sent. After that come the opening messages, the table bytes in order and the closing
 * messages, and the connection is tested once at the end.
 */
#include "MappingTransfer.h"

namespace MappingTransfer
{

int productNumber (int pid) noexcept
{
    return orvik::EarlierKeyboardModels::addressOf (pid);
}

juce::Result send (const juce::String& deviceName, int pid, CtMode m, const LiveTables& tables)
{
    // Tested before the name, so a missing service is not reported as a missing keyboard.
    if (const auto problem = orvik::MidiPorts::serviceProblem())
        return juce::Result::fail (problem.describe ({}));

    if (deviceName.isEmpty())
        return juce::Result::fail (noKeyboardText);

    orvik::PortProblem why;
    auto output = orvik::MidiPorts::openOutputNamed (deviceName, false, &why);

    if (output == nullptr)
    {
        if (why.kind == orvik::PortProblem::notFound)
            return juce::Result::fail (deviceName + ": device does not exist");

        if (why.kind == orvik::PortProblem::failed)
            return juce::Result::fail (deviceName + ": could not open device: it is in use by another program or cannot be opened");

        if (why.kind == orvik::PortProblem::inUse)
            return juce::Result::fail (deviceName + ": could not open device: " + why.describe ("it"));

        return juce::Result::fail (why.describe (deviceName));
    }

    // The paced transfer keeps its pace when other programs keep the machine busy.
    const orvik::ScopedTransferScheduling scheduling;

    output->sendMessageNow (orvik::startMarker());
    output->sendMessageNow (Messages::makeStart (productNumber (pid), m));
    orvik::pauseFor (2.0);

    orvik::Pacer pacer ([] { orvik::pauseFor (1.0); });

    juce::MidiBuffer buffer;

    for (const auto b : tables.bytesToSend())
    {
        // Each half fits a MIDI data byte, which must stay below 0x80: 0x5A goes out as 0x9F, 5,
        // 10.
        const auto nibbles = splitValue (b);
        buffer.addEvent (juce::MidiMessage (0x9F, nibbles.high, nibbles.low), 0);
        output->sendBlockOfMessagesNow (buffer);
        // Without this, each block would send the earlier bytes again.
        buffer.clear();
        pacer.messageSent();
    }

    output->sendMessageNow (orvik::startMarker());
    pacer.messageSent();
    output->sendMessageNow (Messages::makeEnd());
    pacer.messageSent();

    // A keyboard pulled out during the transfer takes its port with it: what was sent after
    // that reached nobody.
    if (! output->isConnected())
        return juce::Result::fail (deviceName + ": the keyboard went away during the transfer; connect it and send again");

    // Success means the port was still connected after the last message; no reply is read from the
    // keyboard.
    return juce::Result::ok();
}

} // namespace MappingTransfer
