#pragma once

namespace orvik
{

/** Where the image a run writes to a keyboard over MIDI comes from, how it is checked and
    how it is kept: one policy, for the wizard's step 4 and for tonsel-cli's firmware write.

    | the server                       | what is written                                       |
    |----------------------------------|-------------------------------------------------------|
    | lists firmware                   | the version chosen (the newest is offered first, and  |
    |                                  | taken where nobody is asked), downloaded whole, its   |
    |                                  | size one the keyboard takes, then kept with its hash  |
    | cannot be reached, an image kept | the newest kept image, its bytes checked against the  |
    |                                  | hash kept with them, once the asker confirms it       |
    | cannot be reached, nothing kept  | a file (needFile)                                     |
    | answers with no firmware         | a file (needFile)                                     |
    | lists firmware, with an error    | nothing (failed, the server's text)                   |

    An error from the server counts only when it listed firmware nonetheless. A file of one's
    own is checked by checkName (the name rule for the product) and read once by read, its
    bytes checked being the bytes written. */
struct FirmwareSupply
{
    /** What the policy asks of whoever runs it: the wizard's boxes and choosers, or the tool. */
    struct Asker
    {
        virtual ~Asker() = default;

        /** Runs a request to the server, keeping the caller responsive while it waits. */
        virtual juce::Result whileWaiting (std::function<juce::Result()> request) = 0;

        /** The catalogue has been asked for; unreachable: the server could not be reached. */
        virtual void catalogueArrived (const juce::ValueTree& /*catalogue*/, bool /*unreachable*/) {}

        /** Which entry of the catalogue to write; none to stop. */
        virtual std::optional<int> chooseVersion (const juce::ValueTree& catalogue) = 0;

        /** Whether to write the kept image when the server cannot be reached. */
        enum class KeptAnswer { write, chooseFile, stop };
        virtual KeptAnswer offerKept (const FirmwareCache::Image& kept) = 0;

        /** Whether the one who asked for the image has stopped: nothing further is asked. */
        virtual bool stopAsked()                { return false; }

        /** A download begins. */
        virtual void downloading (const juce::String& /*version*/, const juce::String& /*fileName*/) {}
    };

    /** An image ready to be written: exactly these bytes. */
    struct Image
    {
        juce::MemoryBlock bytes;
        juce::File origin;
        juce::String version;                       ///< where known
        std::optional<FirmwareCache::Image> kept;   ///< the kept image written, when it was one
        juce::Result keeping = juce::Result::ok();  ///< whether a download was kept
    };

    struct Obtained
    {
        enum class Kind
        {
            image,          ///< image holds what to write
            needFile,       ///< a file is to be chosen by hand (why: unreachable, keptFailure)
            stopped,        ///< the asker stopped
            failed          ///< failure says why, in stage's words
        };

        /** Where a failure arose: the catalogue, the download (refused: its size), the kept image. */
        enum class Stage { catalogue, download, kept };

        Kind kind = Kind::stopped;
        Image image;
        Stage stage = Stage::catalogue;
        juce::String failure;
        bool refused = false;           ///< a download the keyboard would not take
        bool unreachable = false;       ///< the server could not be reached
        juce::String keptFailure;       ///< the kept image could not be used: why
        juce::Result fetched = juce::Result::ok();
    };

    /** The image for the product as the table above says. */
    static Obtained obtain (int pid, Asker& asker);

    /** Downloads entry `index` of the catalogue whole, checks its size (for a keyboard written
        over MIDI), keeps it. */
    static Obtained download (int pid, const juce::ValueTree& catalogue, int index, Asker& asker, bool checkSize = true);

    /** The newest kept image for the product, read once and checked against its hash. */
    static juce::Result readKept (const FirmwareCache::Image& kept, Image& into);

    /** A file given for the product: its name names a model the product's firmware is for. */
    static juce::Result checkName (const juce::File& file, int pid);

    /** A file read once and checked (size, readable); its bytes are the bytes written. */
    static juce::Result read (const juce::File& file, Image& into);

    /** "1.05" of "tonvela_5s_harmek_iii_v1.05"; empty when the name gives no version. */
    static juce::String versionInName (const juce::String& name);
};

} // namespace orvik
