#pragma once

namespace orvik
{

/** The start marker sent alone before a mapping transfer, every upgrade frame but the
    write blocks, and every upgrade-mode request: pitch bend on channel 16 at its maximum. */
inline constexpr juce::uint8 midiExtra[3] = { 0xEF, 0x7F, 0x7F };

/** The start marker as a message. */
inline juce::MidiMessage startMarker()
{
    return juce::MidiMessage (midiExtra, (int) sizeof (midiExtra));
}

/** The pacing rule both protocols keep: a 1 ms pause after every second message, so the
    keyboard never sees two paced messages closer than that. The pause itself is the caller's. */
class Pacer
{
public:
    explicit Pacer (std::function<void()> pauseOneMs) : pause (std::move (pauseOneMs)) {}

    /** Call after each paced message. */
    void messageSent()
    {
        if (++count == 2)
        {
            count = 0;
            pause();
        }
    }

    void restart()      { count = 0; }

private:
    std::function<void()> pause;
    int count = 0;
};

} // namespace orvik
