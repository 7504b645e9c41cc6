#pragma once

#include "Hex.h"

/** The factory control rows as the keyboard's documentation states them, one line per row. */
inline const char* const cubaseFactoryRows[25] = {
    "19 90 32 7F 00 00", "19 90 4A 7F 00 00", "19 90 4B 7F 00 00", "19 90 5B 7F 00 00",
    "19 90 5C 7F 00 00", "19 90 56 7F 00 00", "19 90 5D 7F 00 00", "19 90 5E 7F 00 00",
    "19 90 5F 7F 00 00", "19 90 17 7F 00 00", "19 90 00 7F 00 00", "19 90 17 7F 00 00",
    "19 90 08 7F 00 00", "19 90 2E 7F 00 00", "19 90 10 7F 00 00", "19 90 2F 7F 00 00",
    "19 90 20 7F 00 00", "1B B0 10 00 40 00", "0C C0 00 00 00 00", "1B B0 3C 00 40 00",
    "1E E0 1C 00 00 00", "0E E0 01 00 00 00", "0B B0 01 00 00 00", "19 90 2A 7F 00 00",
    "19 90 2C 7F 00 00"
};

/** The 142 bytes a factory mapping transfer carries: the keys record, the pedal rows
    (six bytes for the pedals, five for the wheels) and five bytes of each User Defined row. */
inline std::vector<juce::uint8> factoryTransferBytes()
{
    auto bytes = hexBytes ("90 08 08 00 F0  0B B0 40 00 7F F0  0B B0 0B 00 7F F0  0E E0 01 00 00  0B B0 01 00 00");

    for (int r = 0; r <= 22; ++r)
    {
        const auto row = hexBytes (cubaseFactoryRows[r]);
        bytes.insert (bytes.end(), row.begin(), row.begin() + 5);
    }

    return bytes;
}
