#pragma once

namespace orvik
{

//==============================================================================
// The upgrade protocol's byte templates. Every byte of a frame or block travels as one
// Note On on channel 16: the high nibble as the note, the low nibble as the velocity.

/** The nibble note template: 9F, high nibble, low nibble. */
extern const juce::uint8 midiTemp[3];

/** One byte as a nibble note, built from midiTemp. */
juce::MidiMessage nibbleNote (juce::uint8 b);

/** Command frame templates: ten 55s, 1D 03 00 49, command, parameter, checksum. They never
    change: each frame sent is a copy with its parameter and checksum (prepareFrame). */
extern const juce::uint8 midiConnect[17];
extern const juce::uint8 midiErase[17];
extern const juce::uint8 midiWrite[17];
extern const juce::uint8 midiReset[17];

using Frame = std::array<juce::uint8, 17>;

constexpr int frameSize = 17;
constexpr int blockDataSize = 512;
constexpr int blockSize = frameSize + blockDataSize + 1;

/** The smallest image accepted, and the first size too large. */
constexpr juce::uint64 minFirmwareSize = 512;
constexpr juce::uint64 maxFirmwareSize = 0x200000;

/** Erase codes by PID 0 to 199. */
extern const juce::uint8 erase15[200];

/** The erase frame's parameter for a product: 0x70, or 0x71 for four of the maker's other models. */
struct CalcErase15   { int operator() (int pid) const; };
inline constexpr CalcErase15 calcErase15 {};

/** A command frame of a template with the parameter and the checksum (sum of bytes 0 to 15). */
Frame prepareFrame (const juce::uint8 (&frame)[17], juce::uint8 parameter);

//==============================================================================
/** The upgrade-mode request templates: the long form and the short one. */
extern const juce::uint8 firmwareUpgradeRequest[9];
extern const juce::uint8 firmwareUpgradeRequest8[8];

/** The upgrade-mode request for a product: the short form for a length of 8 or less, the long one above. */
juce::MidiMessage makeFirmwareUpgradeRequestX (int pid, int length);

/** The long form of the upgrade-mode request. */
juce::MidiMessage makeFirmwareUpgradeRequest (int pid);

/** The products that are asked with the short form, that get a second request, and whose
    long request ends in 7E. */
bool usesShortUpgradeRequest (int pid);
bool getsSecondUpgradeRequest (int pid);
bool endsLongRequestWith7E (int pid);

/** One attempt at asking a device in normal mode to restart in upgrade mode. */
void sendUpgradeModeRequest (MidiOutputPort& output, int pid);

/** Sends every message of the buffer at once. */
void sendMidiBuffer (MidiOutputPort& output, const juce::MidiBuffer& buffer);

/** Sends the reset frame to every port in upgrade mode, so those units leave it. */
void leaveUpgradeModeBroadcast();

/** The broadcast, then whether no upgrade-mode output is left. */
bool resetAllFwug0();

} // namespace orvik
