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

    /** Larger than any document of ours: the settings hold eleven maps, each kept well below
        a sixteenth of this (see Zelmo's limit on mapping files). */
    static constexpr int maxBytes = 16 * 1024 * 1024;

    /** Whether the bytes are UTF-8 in the strict sense: every character in its shortest
        form, no surrogate halves, nothing beyond U+10FFFF, no sequence cut short. */
    static bool isValidUtf8 (const void* data, size_t size);

    /** Bytes from outside (a name the system gives, a word of a command line) as text shown
        byte for byte: what is strict UTF-8 as it stands, every other byte as \xNN. */
    static juce::String textOfBytes (const char* bytes);

    /** Strict UTF-8 (see isValidUtf8), no document type or entity declarations, no nesting beyond maxDepth, no processing
        instruction after the root element starts, no cut-off character reference, and every
        element closed by its own end tag (the framework's parser takes an unterminated start
        tag as a whole element). A leading byte-order mark is allowed. */
    static bool isSafeText (const juce::String& text);

    /** Whether some element has a child element after a text node. The framework writes such
        an element in its single-line form with a null line break, which crashes; so its
        properties file reader must never see one. */
    static bool hasTextBeforeElements (const juce::XmlElement& element);

    /** The parsed document, or null when the text is empty, unsafe or not XML. A leading
        byte-order mark is skipped. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    /** The tree a parsed document holds, or an invalid tree when an element names a property
        twice (an attribute repeated, or given both plainly and as "base64:"): XML never
        repeats an attribute, and the tree would keep both while a save writes only one. */
    static juce::ValueTree toTree (const juce::XmlElement& element);

    /** Reads a whole file of UTF-8 (or UTF-16 with a byte-order mark) text into memory;
        false for a missing, empty, undecodable file or one larger than limitBytes. */
    static bool readTextFile (const juce::File& file, juce::String& text, int limitBytes = maxBytes);

    /** The same for bytes already in memory. */
    static bool readText (const juce::MemoryBlock& data, juce::String& text, int limitBytes = maxBytes);
};

} // namespace orvik
