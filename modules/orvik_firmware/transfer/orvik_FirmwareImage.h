#pragma once

namespace orvik
{

/** The checks a firmware image passes before a keyboard is asked for anything, whether it
    comes from a file, a download or the cache; every refusal names the file and the check. */
struct FirmwareImage
{
    /** "Firmware exception! <what> is N bytes; a firmware image is 512 bytes up to 2 MiB (2097151 bytes)." unless
        the size is one the keyboard takes. */
    static juce::Result checkSize (juce::int64 size, const juce::String& name);

    /** Reads a firmware file given from outside: opened without waiting (a named pipe never
        holds the program up), a regular file only (a folder, a pipe or a device is refused,
        also behind a symbolic link), its size checked before it is read, and never more read
        than the largest image. */
    static juce::Result read (const juce::File& file, juce::MemoryBlock& bytes);
};

} // namespace orvik
