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
    /** Whether a write may make the folders a file's path names that do not exist yet: our own
        files (settings, the firmware cache) may; a file the user named is written only where
        its folder is, as the shell does. */
    enum class Folders { make, mustExist };

    /** Writes the bytes to the file as described above; the failure names the file and why.
        A read-only file is not replaced ("it is read-only"). A file in a folder that may not be
        written (no copy can be made beside it) is written in place: the space for the whole
        content is taken first, so a full disk leaves the old content as it was. The standard
        streams by name ("/dev/stdout", "/dev/stderr", "/dev/fd/N") are written where they
        point, as a redirection writes them, never replaced. */
    static juce::Result write (const juce::File& file, const void* data, size_t size, Folders folders = Folders::make);

    /** Writes the bytes to an open descriptor (standard output for "-"), all of them. */
    static juce::Result writeToDescriptor (int fd, const void* data, size_t size, const juce::String& name);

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
