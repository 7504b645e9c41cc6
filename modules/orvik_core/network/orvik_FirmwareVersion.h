#pragma once

namespace orvik
{

/** The one reading and ordering of firmware versions, wherever a version is compared: the
    catalogue, the kept images, the upgrader and the tool. */
struct FirmwareVersion
{
    /** The version number in a text ("1.07", "v10.00", a unit's name ending in "1.05"): the
        digits before the first point, the point and at most three digits after it, read as a
        decimal number (so 1.10 is 1.1 and 10.00 is ten); 0 when there is none. */
    static double read (const juce::String& text);

    /** Below zero, zero or above zero as a's version is lower than, equal to or higher than b's. */
    static int compare (const juce::String& a, const juce::String& b);

    /** The position of the catalogue entry with the highest "version", wherever it is listed;
        the first of equals; -1 for an empty catalogue. */
    static int newestIn (const juce::ValueTree& catalogue);
};

} // namespace orvik
