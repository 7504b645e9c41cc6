// A firmware catalogue as the server might send it, parsed and filtered for a product.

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
    if (size < 1)
        return 0;

    // The first byte picks the product asking.
    static const int pids[] = { 133, 134, 135, 136, 137, 110, 126, 163, 164, 165, 166, 50, 60, 80, 160, 2000 };
    const auto pid = pids[data[0] % (sizeof (pids) / sizeof (pids[0]))];

    juce::MemoryBlock body (data + 1, size - 1);
    juce::ValueTree tree ("untouched");
    const auto result = orvik::Product::readCatalogue (body, pid, tree);

    if (result.failed())
        return 0;

    // What the wizard does next with the entries kept.
    for (const auto& entry : tree)
        if (entry["pid"].toString().getIntValue() != pid)
            __builtin_trap();

    juce::ignoreUnused (orvik::getFirstMaxVerFwNameFromVtree (tree), orvik::firmwareDownloadUrl (tree, 0));
    return 0;
}
