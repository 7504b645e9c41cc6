#pragma once

namespace orvik
{

/** Reading and writing the user's files and our own. Every refusal names the file and the
    reason, so a user knows what to change.

    Writes replace a file so that it is always wholly old or wholly new. The framework's own
    writers report success and put a cut-short file in place when the disk or a file-size
    limit stops them part way; here the new content is written beside the file, checked
    byte for byte, and only then moved over it. A write goes to the file the path names: a
    symbolic link is followed to its target (the link stays), the file keeps its permissions
    (and, for a program run as root, its owner), and a file with other names (hard links)
    is rewritten in place, so each name keeps seeing it. A path that names something other
    than a regular file (a folder, a device, a named pipe) is refused, never replaced.

    Reads open the file without waiting (a named pipe never holds the program up), take a
    regular file only, check its size before reading, and never read beyond the size they
    checked. */
struct SafeFile
{
    /** Writes the bytes to the file as described above; the failure names the file and why. */
    static juce::Result write (const juce::File& file, const void* data, size_t size);

    /** The same, for callers that only need to know whether it worked. */
    static bool replaceWithData (const juce::File& file, const void* data, size_t size)
    {
        return write (file, data, size).wasOk();
    }

    /** Checks a size before anything is read; a failed result refuses the file. */
    using SizeCheck = std::function<juce::Result (juce::int64 size)>;

    /** Reads a whole file from outside. kind says what the file should be ("mapping file")
        for the messages: "There is no mapping file "x".", ""x" is not a mapping file: it is a
        folder.", ""x" could not be read: permission denied.", ""x" is larger than 1 MiB.".
        checkSize replaces the plain limit of maxBytes when given (it must refuse anything
        above maxBytes). */
    static juce::Result read (const juce::File& file, juce::MemoryBlock& bytes, size_t maxBytes,
                              const juce::String& kind, const SizeCheck& checkSize = {});

    /** "1 MiB", "64 KiB" or "300 bytes": a limit as a person reads it. */
    static juce::String sizeText (size_t bytes);
};

/** The system's text for an error number, as it stands in the middle of a sentence:
    "permission denied". */
juce::String systemErrorText (int error);

} // namespace orvik
