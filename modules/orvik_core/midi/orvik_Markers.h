#pragma once

namespace orvik
{

/** The start marker sent alone before a mapping transfer, every upgrade frame but the
    write blocks, and every upgrade-mode request: pitch bend on channel 16 at its maximum. */
inline constexpr juce::uint8 midiExtra[3] = { 0xEF, 0x7F, 0x7F };

} // namespace orvik
