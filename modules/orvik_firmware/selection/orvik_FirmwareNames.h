#pragma once

namespace orvik
{

/** Whether a hand-picked firmware file's name (without extension, lower-cased and trimmed)
    fits the product. Products without a rule accept every name. */
bool isValidFmwName (juce::String name, unsigned int pid);

/** What refusing a hand-picked file by its name says: "Not the matching firmware!", then the
    name given and the form a firmware image's name for the product has. */
juce::String notMatchingFirmwareText (const juce::String& fileName, unsigned int pid);

/** The keyboard model whose name an image's file name carries where the rule for the
    Tonvela S (Harmek III) models leaves two characters free ("tonvela_6s_harmek_iii_..." the
    6S): its product identifier, or 0 when the name carries none of the models. The rule takes
    an image of any of them for each; this says when the name is another model's. */
int modelNamedInFirmwareName (const juce::String& fileName);

/** The file-name rules of the maker's other products: one to three patterns a product. */
struct FirmwareNameGroup
{
    int pid;
    const char* patterns[3];
};

extern const FirmwareNameGroup firmwareNameGroups[25];

/** The version number in a text, as FirmwareVersion reads it. */
struct GetNameStringVersionFloat
{
    float operator() (const juce::String& text) const;
};

/** The "fw" path of the catalogue entry with the highest version (FirmwareVersion::newestIn). */
struct GetFirstMaxVerFwNameFromVtree
{
    juce::String operator() (const juce::ValueTree& catalogue) const;
};

inline constexpr GetNameStringVersionFloat getNameStringVersionFloat {};
inline constexpr GetFirstMaxVerFwNameFromVtree getFirstMaxVerFwNameFromVtree {};

/** Where the catalogue entry at this position is downloaded from: the firmware server's base
    address followed by its "fw" path; an empty address for a position outside the catalogue. */
juce::URL firmwareDownloadUrl (const juce::ValueTree& catalogue, int position);

} // namespace orvik
