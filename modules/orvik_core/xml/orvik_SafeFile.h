#pragma once

namespace orvik
{

/** Replacing a file so that it is always wholly old or wholly new. The framework's own
    writers report success and put a cut-short file in place when the disk or a file-size
    limit stops them part way; here the new content is written beside the file, checked
    byte for byte, and only then moved over it. */
struct SafeFile
{
    static bool replaceWithData (const juce::File& file, const void* data, size_t size);
};

} // namespace orvik
