#pragma once

namespace orvik
{

/** Reading XML that comes from outside: files, settings and the firmware server. The
    framework's parser recurses once per nesting level and resolves document types, also
    from other files, so text is checked before it is handed over, and always as text. */
struct SafeXml
{
    /** Deeper than any document of ours nests. */
    static constexpr int maxDepth = 64;

    /** Larger than any document of ours. */
    static constexpr int maxBytes = 4 * 1024 * 1024;

    /** No document type or entity declarations, and no nesting beyond maxDepth. */
    static bool isSafeText (const juce::String& text);

    /** The parsed document, or null when the text is empty, unsafe or not XML. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** Reads a whole file of UTF-8 (or UTF-16 with a byte-order mark) text into memory;
        false for a missing, empty, oversized or undecodable file. */
    static bool readTextFile (const juce::File& file, juce::String& text);
};

} // namespace orvik
