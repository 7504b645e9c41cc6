#pragma once

namespace orvik
{

/** A keyboard model the editor configures. A new model is one row of the table in
    orvik_Keyboards.cpp (and its picture, drawn by tools/artgen): the editor's list and
    pictures, the tool's --model, the simulator, the registry's names and port patterns all
    read the table. */
struct KeyboardModel
{
    int pid;                    ///< its product identifier
    const char* shortName;      ///< "5S": what --model takes, the middle of its port names
    const char* displayName;    ///< "Tonvela 5S (Harmek III)": the editor's list and the registry's name
    const char* picture;        ///< its picture on the panel: the embedded resource (kbd5_png)
    int keys;                   ///< the keys its picture shows

    /** The names a firmware image for it may have (wildcards, letter case aside): the
        family's, which name the model in the middle ("tonvela_5s_harmek_iii_v1.07.bin"). */
    std::vector<const char*> firmwareNames { "*tonvela??s?vst?*", "*tonvela??s?harmek?iii?*" };

    /** Whether a firmware file's name is one of an image for it. */
    bool takesFirmwareNamed (const juce::String& fileName) const;

    /** A name its images have: "tonvela_5s_harmek_iii_v1.07.bin". */
    juce::String firmwareNameExample() const;

    /** The file its picture is drawn into and embedded from: "kbd5.png" for kbd5_png. */
    juce::String pictureFile() const;

    /** Its port's name in normal operation: "Tonvela 5S (HK III)". */
    juce::String portName() const;

    /** Whether a port name (in lower case, trimmed) is one of its ports: "tonvela 5s vst" or
        "tonvela 5s (hk iii)", any one character between the words. */
    bool isItsPort (const juce::String& lowerCaseName) const;
};

struct KeyboardModels
{
    /** The models in the order the editor lists them: model index 0, 1 ... */
    static const std::vector<KeyboardModel>& all()      { return table(); }

    /** The table itself. */
    static std::vector<KeyboardModel>& table();

    /** The model with this product identifier, or null. */
    static const KeyboardModel* withPid (int pid);

    /** The model with this short name ("5s" too), or null. */
    static const KeyboardModel* named (const juce::String& shortName);

    /** The model's index in the list, or -1. */
    static int indexOf (int pid);

    /** The short names as a sentence says them: "3S, 4S, 5S, 6S or 8S". */
    static juce::String shortNamesText();
};

/** The Tonvela S models before Harmek III (110 to 114 and 126): the editor still reads maps
    stored for them, the mapping transfer and the upgrade request address them all as 110, and
    an image of theirs is told from a Harmek III one by its name. */
struct EarlierKeyboardModels
{
    static const std::vector<int>& pids();
    static bool contains (int pid);

    /** The product number a keyboard is addressed by: 110 for these, its own for the others. */
    static int addressOf (int pid);

    /** Whether a firmware file's name is one of an image for these: a Tonvela S name that no
        Harmek III model takes. */
    static bool takeFirmwareNamed (const juce::String& fileName);

    /** A name their images have, for a model's short name: "tonvela_5s_v1.07.bin". */
    static juce::String firmwareNameExample (const juce::String& shortName);
};

} // namespace orvik
