/*
 * Builds and sends the messages of the upgrade protocol. Command frames are copies of constant
 * templates which prepareFrame completes with a parameter and a checksum, and nibbleNote turns
 * each byte into a MIDI note. The requests that ask a device to enter upgrade mode are SysEx
 * messages instead, with PID tables choosing their form. The reset broadcast takes the frame path
 * to each upgrade-mode output it could open.
 */
namespace orvik
{

namespace
{
    // The templates differ only in byte 14, the command; the two zeros after it are the places of
    // the parameter and the checksum.
    #define ORVIK_FRAME(command) { 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, \
                                   0x1D, 0x03, 0x00, 0x49, command, 0x00, 0x00 }

    // The maker's other models that the protocol treats differently; no Tonvela is among them.
    const int shortRequestPids[]   = { 80, 81 };
    const int secondRequestPids[]  = { 60, 61, 95, 97 };
    const int request7EPids[]      = { 160, 161 };

    template <size_t N>
    bool isIn (const int (&pids)[N], int pid)
    {
        return std::find (std::begin (pids), std::end (pids), pid) != std::end (pids);
    }
}

const juce::uint8 midiTemp[3]     = { 0x9F, 0x00, 0x00 };
const juce::uint8 midiConnect[17] = ORVIK_FRAME (0x7F);
const juce::uint8 midiErase[17]   = ORVIK_FRAME (0x00);
const juce::uint8 midiWrite[17]   = ORVIK_FRAME (0x01);
const juce::uint8 midiReset[17]   = ORVIK_FRAME (0x02);

#undef ORVIK_FRAME

// 0x70 for every product but four of the maker's other models (50, 51, 70 and 71).
const juce::uint8 erase15[200] = {
  #define ORVIK_ROW 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70
    ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW,
    0x71, 0x71, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70,   // 50, 51
    ORVIK_ROW,
    0x71, 0x71, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70,   // 70, 71
    ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW, ORVIK_ROW,
    ORVIK_ROW, ORVIK_ROW
  #undef ORVIK_ROW
};

juce::MidiMessage nibbleNote (juce::uint8 b)
{
    // For example, 0xA5 becomes 9F 0A 05. Splitting keeps both data bytes at 15 or less, as MIDI
    // data bytes must stay below 0x80.
    const juce::uint8 note[3] = { midiTemp[0], (juce::uint8) ((b & 0xF0) >> 4), (juce::uint8) (b & 0x0F) };
    return juce::MidiMessage (note, 3);
}

int CalcErase15::operator() (int pid) const
{
    // A PID outside 0 to 199 gets the common code instead of reading past the table.
    return juce::isPositiveAndBelow (pid, 200) ? (int) erase15[pid] : 0x70;
}

Frame prepareFrame (const juce::uint8 (&frame)[17], juce::uint8 parameter)
{
    Frame prepared;
    std::copy (std::begin (frame), std::end (frame), prepared.begin());
    prepared[15] = parameter;
    int sum = 0;

    for (int i = 0; i < 16; ++i)
        sum += prepared[(size_t) i];

    // The connect frame with parameter 0 sums to 850 + 29 + 3 + 73 + 127 = 1082, or 0x43A, so its
    // checksum is 0x3A.
    prepared[16] = (juce::uint8) (sum & 0xFF);
    return prepared;
}

//==============================================================================
const juce::uint8 firmwareUpgradeRequest[9]  = { 0xF0, 0x1D, 0x03, 0x00, 0x5E, 0x00, 0x7F, 0x7F, 0xF7 };
const juce::uint8 firmwareUpgradeRequest8[8] = { 0xF0, 0x1D, 0x03, 0x00, 0x5E, 0x55, 0x7F, 0xF7 };

bool usesShortUpgradeRequest (int pid)   { return isIn (shortRequestPids, pid); }
bool getsSecondUpgradeRequest (int pid)  { return isIn (secondRequestPids, pid); }
bool endsLongRequestWith7E (int pid)     { return isIn (request7EPids, pid); }

juce::MidiMessage makeFirmwareUpgradeRequestX (int pid, int length)
{
    const auto address = pid2Upgpid (pid);
    juce::uint8 bytes[9];
    int size;

    if (length <= 8)
    {
        // Lengths below 1 are raised to 1. A length under 8 cuts the message off before its
        // closing F7, and the size checks below keep the address bytes inside what is sent.
        size = juce::jlimit (1, 8, length);
        std::memcpy (bytes, firmwareUpgradeRequest8, (size_t) size);
    }
    else
    {
        size = 9;
        std::memcpy (bytes, firmwareUpgradeRequest, 9);
        bytes[7] = endsLongRequestWith7E (pid) ? 0x7E : 0x7F;
    }

    // SysEx data bytes carry seven bits, so the address is split in two: 0x123 gives 02 and 23.
    // Only its low 14 bits are sent.
    if (size > 3) bytes[3] = (juce::uint8) ((address >> 7) & 0x7F);
    if (size > 4) bytes[4] = (juce::uint8) (address & 0x7F);

    return juce::MidiMessage (bytes, size);
}

juce::MidiMessage makeFirmwareUpgradeRequest (int pid)
{
    return makeFirmwareUpgradeRequestX (pid, 9);
}

// The pauses hold up the calling thread for at least 100 ms. The two PID tables used here share no
// entry, so a product that gets a second request is asked first with the long form, then 2 ms
// later with the short one.
void sendUpgradeModeRequest (MidiOutputPort& output, int pid)
{
    sleep_ms (100);
    output.sendMessageNow (startMarker());
    output.sendMessageNow (usesShortUpgradeRequest (pid) ? makeFirmwareUpgradeRequestX (pid, 8)
                                                         : makeFirmwareUpgradeRequest (pid));

    if (getsSecondUpgradeRequest (pid))
    {
        sleep_ms (2);
        output.sendMessageNow (startMarker());
        output.sendMessageNow (makeFirmwareUpgradeRequestX (pid, 8));
    }
}

void sendMidiBuffer (MidiOutputPort& output, const juce::MidiBuffer& buffer)
{
    output.sendBlockOfMessagesNow (buffer);
}

void leaveUpgradeModeBroadcast()
{
    // Every unit leaves the list as it takes its reset, so all the outputs are opened from one
    // listing before the first reset goes out. Units in upgrade mode all carry one name, so
    // they are opened by position, each checked to be the port listed there.
    const auto names = MidiPorts::getOutputNames();
    std::vector<std::unique_ptr<MidiOutputPort>> outputs;

    for (int index = 0; index < names.size(); ++index)
        if (names[index].trim().isNotEmpty() && DeviceHelpers::validDeviceName (names[index], false, true, false))
            if (auto output = MidiPorts::service().openOutput (index))
                if (output->getName() == names[index])      // the list has not moved since
                    outputs.push_back (std::move (output));

    // Each unit takes at least 18 ms: one pause after the marker and one after each of the 17
    // bytes. Its port is closed before the next unit is addressed.
    for (auto& output : outputs)
    {
        output->sendMessageNow (startMarker());
        sleep_ms (1);
        for (auto b : prepareFrame (midiReset, 0x00))
        {
            output->sendMessageNow (nibbleNote (b));
            sleep_ms (1);
        }

        output = nullptr;
    }

    // resetAllFwug0 counts the remaining ports directly after this call, so this pause stands
    // between the last reset and that count.
    sleep_ms (50);
}

bool resetAllFwug0()
{
    leaveUpgradeModeBroadcast();
    return numberForDevice (upgradePortName, true) == 0;
}

} // namespace orvik
