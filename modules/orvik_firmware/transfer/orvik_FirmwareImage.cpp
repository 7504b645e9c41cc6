/*
 * Judges a firmware image by its size alone, and has SafeFile apply the same test to a file before
 * its bytes are read.
 */
namespace orvik
{

juce::Result FirmwareImage::checkSize (juce::int64 size, const juce::String& name)
{
    // The lower bound is included and the upper one is not: 512 and 2097151 pass, 511 and 2097152
    // are refused.
    if (size >= (juce::int64) minFirmwareSize && size < (juce::int64) maxFirmwareSize)
        return juce::Result::ok();

    return juce::Result::fail ("Firmware exception! " + name + " is " + juce::String (size) + (size == 1 ? " byte" : " bytes")
                               + "; a firmware image is " + juce::String ((int) minFirmwareSize) + " bytes up to 2 MiB ("
                               + juce::String ((juce::int64) maxFirmwareSize - 1) + " bytes).");
}

juce::Result FirmwareImage::read (const juce::File& file, juce::MemoryBlock& bytes)
{
    const auto name = file.getFullPathName().quoted();
    return SafeFile::read (file, bytes, (size_t) maxFirmwareSize - 1, "firmware file",
                           [&name] (juce::int64 size) { return checkSize (size, name); });
}

} // namespace orvik
