#pragma once

namespace orvik
{

/** The choice of a firmware version from the server's catalogue. */
struct FirmwareChoice
{
    /** One entry for each catalogue entry ("<name> V<version>"), its details the catalogue;
        the newest is shown first, wherever the catalogue lists it, and automatic mode takes
        it unless the user asked to choose (the context's switch, or what the run says). */
    static ListChoice make (const juce::ValueTree& catalogue);
    static ListChoice make (const juce::ValueTree& catalogue, bool automatic);
};

} // namespace orvik
