#pragma once

namespace orvik
{

/** The choice of a firmware version from the server's catalogue. */
struct FirmwareChoice
{
    /** One entry for each catalogue entry ("<name> V<version>"), its details the catalogue;
        the newest is shown first, wherever the catalogue lists it, and automatic mode takes
        it unless the user asked to choose. */
    static ListChoice make (const juce::ValueTree& catalogue);
};

} // namespace orvik
