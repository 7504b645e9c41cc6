#pragma once

namespace orvik
{

/**
    What was fetched from the firmware server, kept in the user's cache folder so that a
    keyboard can be upgraded without a connection.

    The folder is "$XDG_CACHE_HOME/Orvik/<program>/firmware" ("~/.cache/…" when the variable is
    unset or not an absolute path). Catalogues are kept as the server sent them, images with
    their product, version, the time they were fetched and a SHA-256 of their bytes. Every
    file is written whole or not at all; an entry whose description or bytes do not agree is
    removed when it is next looked at, never trusted. Keeping never fails an upgrade: a
    folder that cannot be written only means nothing is kept.

    Used on the message thread or by one worker at a time.
*/
struct FirmwareCache
{
    /** The folder everything is kept in. */
    static juce::File getFolder();

    /** The program whose folder it is: "Tonsel" (the editor and its command-line tool share
        what either fetched), or another for a program that must keep its own, such as the
        simulator. Set it before anything is kept. */
    static juce::String& programName();

    /** Whether the cache can be kept: $XDG_CACHE_HOME is set, or the home folder exists (a
        home folder that does not exist, such as a system user's, is never made). When it
        cannot, why names the missing folder. */
    static bool canBeKept (juce::String* why = nullptr);

    /** How many images are kept per product: the most recently fetched. */
    static constexpr int imagesKeptPerProduct = 2;

    //==============================================================================
    /** A catalogue document as the server sent it, by the name it has on the server
        ("firmware.xml"). */
    static void keepCatalogue (const juce::String& name, const juce::MemoryBlock& body);

    struct Catalogue
    {
        juce::MemoryBlock body;
        juce::Time fetched;
    };

    /** The kept catalogue of that name, if there is one whose bytes are whole. */
    static std::optional<Catalogue> findCatalogue (const juce::String& name);

    //==============================================================================
    /** One kept image. */
    struct Image
    {
        int pid = 0;
        juce::String fileName;      ///< as the server named it, e.g. "tonvela_5s_harmek_iii_v1.05.bin"
        juce::String version;       ///< as the catalogue gave it
        juce::Time fetched;
        juce::String sha256;        ///< lower-case hex of the bytes as they arrived
        juce::int64 size = 0;
        juce::File file;

        /** "Tonvela 5S (Harmek III) firmware 1.05, downloaded on 2026-12-14". */
        juce::String describe() const;
    };

    /** Keeps a downloaded image (after the download's own checks), replacing a kept image of
        the same name, then drops all but the imagesKeptPerProduct most recently fetched of
        that product. Fails, keeping nothing, for a name that is not a plain ".bin" file name
        or a folder that cannot be written. */
    static juce::Result keepImage (int pid, const juce::String& fileName, const juce::String& version,
                                   const juce::MemoryBlock& bytes, juce::Time fetched = juce::Time::getCurrentTime());

    /** The product's kept images, newest version first (the most recently fetched first
        among equal versions). Entries that are damaged are removed on the way. */
    static std::vector<Image> findImages (int pid);

    /** The image to offer when the server cannot be reached: the first of findImages(). */
    static std::optional<Image> newestImage (int pid);

    /** Reads a kept image and checks its bytes against the hash recorded when it was kept.
        On a mismatch (or a file that cannot be read) the entry is deleted and the result
        says so; bytes is then empty. */
    static juce::Result readImage (const Image& image, juce::MemoryBlock& bytes);

    /** Lower-case hex SHA-256 of the bytes. */
    static juce::String sha256Of (const juce::MemoryBlock& bytes);
};

} // namespace orvik
