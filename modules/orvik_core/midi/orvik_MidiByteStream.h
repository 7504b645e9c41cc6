#pragma once

namespace orvik
{

/**
    Turns a stream of MIDI bytes, as a raw MIDI device or a sequencer event carries them, into
    whole messages: running status is followed, a system exclusive message is gathered up to
    its end (at most maxSysExBytes, longer ones are dropped), real-time bytes come out at once
    wherever they fall, and stray data bytes are skipped.
*/
class MidiByteStream
{
public:
    static constexpr size_t maxSysExBytes = 64 * 1024;

    template <typename Deliver>
    void feed (const juce::uint8* data, size_t size, Deliver&& deliver)
    {
        for (size_t i = 0; i < size; ++i)
        {
            const auto b = data[i];

            if (b >= 0xF8)
            {
                deliver (juce::MidiMessage (b));
                continue;
            }

            if (inSysEx)
            {
                if (b == 0xF7)
                {
                    sysEx.push_back (b);

                    if (sysEx.size() <= maxSysExBytes)
                        deliver (juce::MidiMessage (sysEx.data(), (int) sysEx.size()));

                    sysEx.clear();
                    inSysEx = false;
                    continue;
                }

                if (b < 0x80)
                {
                    if (sysEx.size() <= maxSysExBytes)
                        sysEx.push_back (b);

                    continue;
                }

                // A status byte ends an unfinished system exclusive message, which is dropped.
                sysEx.clear();
                inSysEx = false;
            }

            if (b == 0xF0)
            {
                inSysEx = true;
                sysEx.assign (1, b);
                status = running = 0;
                count = 0;
                continue;
            }

            if (b >= 0x80)
            {
                status = b;
                count = 0;
                running = b < 0xF0 ? b : 0;

                if (lengthOf (b) == 1)
                {
                    deliver (juce::MidiMessage (b));
                    status = 0;
                }

                continue;
            }

            if (status == 0)
            {
                if (running == 0)
                    continue;

                status = running;
            }

            bytes[++count] = b;

            if (count + 1 == lengthOf (status))
            {
                deliver (count == 1 ? juce::MidiMessage (status, bytes[1]) : juce::MidiMessage (status, bytes[1], bytes[2]));
                count = 0;
                status = running;
            }
        }
    }

    void reset()
    {
        inSysEx = false;
        sysEx.clear();
        status = running = 0;
        count = 0;
    }

private:
    static int lengthOf (juce::uint8 status)
    {
        switch (status & 0xF0)
        {
            case 0xC0: case 0xD0:   return 2;
            case 0xF0:
                switch (status)
                {
                    case 0xF1: case 0xF3:   return 2;
                    case 0xF2:              return 3;
                    default:                return 1;
                }
            default:                return 3;
        }
    }

    bool inSysEx = false;
    std::vector<juce::uint8> sysEx;
    juce::uint8 status = 0, running = 0;
    juce::uint8 bytes[3] {};
    int count = 0;
};

} // namespace orvik
