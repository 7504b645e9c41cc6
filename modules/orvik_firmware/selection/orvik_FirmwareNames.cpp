/*
 * Decides whether a firmware file name suits a product, words the refusal when it does not, and
 * draws versions and download addresses from names and catalogues. Both isValidFmwName and
 * notMatchingFirmwareText look a product up in KeyboardModels, then EarlierKeyboardModels, then
 * the pattern table below. The order must stay the same in both, or a refusal would show an
 * example from another rule than the one that refused.
 */
namespace orvik
{

// A "?" stands for exactly one character, so "*lumo?25*" takes "lumo_25_v1.02" but not "lumo25".
// Pattern slots a row leaves out are null, which readers of the table must test for. Another row
// needs the 25 raised here and in the header.
const FirmwareNameGroup firmwareNameGroups[25] = {
    { 20,  { "*lumo?25*" } },
    { 21,  { "*lumo?49*" } },
    { 22,  { "*lumo?61*" } },
    { 30,  { "*pardo?pad*", "*pardopad*" } },
    { 31,  { "*pardo?pad?mk2*", "*pardopad?mk2*" } },
    { 40,  { "*velkor?37*" } },
    { 41,  { "*velkor?61*" } },
    { 50,  { "*mirra?control*", "*mirra?ctl*" } },
    { 51,  { "*mirra?fader*" } },
    { 60,  { "*stagio?synth*" } },
    { 61,  { "*stagio?synth?xl*", "*stagio?xl*" } },
    { 70,  { "*quell?drum*" } },
    { 71,  { "*quell?drum?pro*" } },
    { 80,  { "*dravo?keys*" } },
    { 81,  { "*dravo?keys*" } },
    { 82,  { "*dravo?keys*" } },
    { 90,  { "*senna?link*" } },
    { 91,  { "*senna?hub*" } },
    { 95,  { "*korvo?mix*" } },
    { 160, { "*orvik?link*" } },
    { 163, { "*orvik?hub*" } },
    { 165, { "*orvik?bridge*" } },
    { 167, { "*orvik?wave*", "*orvik?wave?xl*", "*orvik?wavexl*" } },
    { 115, { "*tonvela?mini*" } },
    { 116, { "*tonvela?pad*" } }
};

bool isValidFmwName (juce::String name, unsigned int pid)
{
    const auto match = [&name] (const char* pattern) { return name.matchesWildcard (pattern, true); };
    const auto p = (int) pid;

    // The keyboard models' own rule, from their rows: a model the table gains is checked too.
    if (const auto* model = KeyboardModels::withPid (p))
        return model->takesFirmwareNamed (name);

    if (EarlierKeyboardModels::contains (p))
        return EarlierKeyboardModels::takeFirmwareNamed (name);

    for (const auto& group : firmwareNameGroups)
    {
        if (group.pid != p)
            continue;

        for (auto* pattern : group.patterns)
            if (pattern != nullptr && match (pattern))
                return true;

        // The first row with the product's pid settles the answer; patterns in a second row for it
        // would not be tried.
        return false;
    }

    return true;
}

int modelNamedInFirmwareName (const juce::String& fileName)
{
    const auto name = fileName.toLowerCase();
    const auto at = name.indexOf ("tonvela");

    // The patterns have no leading star, so the text is cut at the first "tonvela" to let a file
    // name carry something before it.
    if (at < 0 || ! (name.substring (at).matchesWildcard ("tonvela??s?vst?*", true)
                     || name.substring (at).matchesWildcard ("tonvela??s?harmek?iii?*", true)))
        return 0;

    // The two free characters, a separator and the digit, or the digit alone before the "s".
    const auto model = name.substring (at + 7, at + 10).retainCharacters ("0123456789s");
    // For "tonvela_6s_harmek_iii_v1.05" the three characters after "tonvela" are "_6s", which
    // leaves "6s" to look up.
    const auto* named = KeyboardModels::named (model);
    return named != nullptr ? named->pid : 0;
}

juce::String notMatchingFirmwareText (const juce::String& fileName, unsigned int pid)
{
    const auto p = (int) pid;
    const auto product = Product::getName ((Product::PID) p);
    juce::String form;

    // The model as a firmware name spells it: "Tonvela 5S (Harmek III)" is "5s".
    const auto model = product.fromFirstOccurrenceOf ("Tonvela ", false, true).upToFirstOccurrenceOf (" ", false, false).toLowerCase();

    // For product 20 the table's "*lumo?25*" becomes "lumo_25_v1.07.bin". When no source knows the
    // product, form stays empty and the sentence ends without an example.
    if (const auto* row = KeyboardModels::withPid (p))
        form = row->firmwareNameExample();
    else if (EarlierKeyboardModels::contains (p))
        form = EarlierKeyboardModels::firmwareNameExample (model);
    else
        for (const auto& group : firmwareNameGroups)
            if (group.pid == p && group.patterns[0] != nullptr)
                form = juce::String (group.patterns[0]).removeCharacters ("*").replaceCharacter ('?', '_') + "_v1.07.bin";

    return "Not the matching firmware! The name " + fileName.quoted() + " is not one of a firmware image for " + product
           + (form.isNotEmpty() ? " (such as " + form + ")." : juce::String ("."));
}

float GetNameStringVersionFloat::operator() (const juce::String& text) const
{
    return (float) FirmwareVersion::read (text);
}

juce::String GetFirstMaxVerFwNameFromVtree::operator() (const juce::ValueTree& catalogue) const
{
    const auto newest = FirmwareVersion::newestIn (catalogue);
    return newest >= 0 ? catalogue.getChild (newest)["fw"].toString() : juce::String();
}

juce::URL firmwareDownloadUrl (const juce::ValueTree& catalogue, int position)
{
    if (! juce::isPositiveAndBelow (position, catalogue.getNumChildren()))
        return {};

    // The two texts are joined as they are: no slash is added between them, so one of them has to
    // bring it.
    return juce::URL (FirmwareServer::getBaseUrl() + catalogue.getChild (position)["fw"].toString());
}

} // namespace orvik
