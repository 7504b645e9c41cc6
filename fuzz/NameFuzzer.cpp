// Port names as the MIDI service reports them and firmware file names as the user picks
// them, through every function that reads meaning out of a name.

#include "FuzzSupport.h"
#include <orvik_core/orvik_core.h>
#include <orvik_firmware/orvik_firmware.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    // The first two bytes pick the product a firmware name is checked against.
    const auto pid = (unsigned int) (data[0] | (data[1] << 8)) % 2048;
    juce::String name;

    if (! fuzz::textOf (data + 2, size - 2, name))
        return 0;

    const auto product = orvik::Product::pidFromDeviceName (name);
    juce::ignoreUnused (orvik::Product::getName (product));

    for (int flags = 0; flags < 8; ++flags)
        juce::ignoreUnused (orvik::DeviceHelpers::validDeviceName (name, flags & 1, flags & 2, flags & 4));

    juce::ignoreUnused (orvik::isValidFmwName (name, pid));

    juce::ignoreUnused (orvik::getNameStringVersionFloat (name));

    const auto main = orvik::getDevcMainVersion (name);

    if (main < 0 || main > 9)
        __builtin_trap();

    return 0;
}
