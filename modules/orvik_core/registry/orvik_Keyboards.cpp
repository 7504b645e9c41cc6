/*
 * Answers questions about keyboard models from one table built on first use. Lookups by product
 * number or short name hand out pointers into that table, and port names, picture files and sample
 * firmware names are put together from a row's strings. Firmware file names are sorted by trying
 * the Harmek III wildcards first and a broader one for the earlier models after them.
 */
namespace orvik
{

std::vector<KeyboardModel>& KeyboardModels::table()
{
    // Each row gives five values, so firmwareNames takes its default pair of wildcards. Adding
    // rows at run time may move the vector's storage and leave pointers from withPid() and named()
    // dangling.
    static std::vector<KeyboardModel> models {
        { 133, "3S", "Tonvela 3S (Harmek III)", "kbd3_png", 25 },
        { 134, "4S", "Tonvela 4S (Harmek III)", "kbd4_png", 37 },
        { 135, "5S", "Tonvela 5S (Harmek III)", "kbd5_png", 49 },
        { 136, "6S", "Tonvela 6S (Harmek III)", "kbd6_png", 61 },
        { 137, "8S", "Tonvela 8S (Harmek III)", "kbd8_png", 88 },
    };

    return models;
}

juce::String KeyboardModel::pictureFile() const
{
    return juce::String (picture).upToLastOccurrenceOf ("_", false, false) + "."
         + juce::String (picture).fromLastOccurrenceOf ("_", false, false);
}

juce::String KeyboardModel::portName() const
{
    return "Tonvela " + juce::String (shortName) + " (HK III)";
}

bool KeyboardModel::isItsPort (const juce::String& name) const
{
    const auto model = juce::String (shortName).toLowerCase();
    return name.matchesWildcard ("*tonvela?" + model + "?vst*", true)
        || name.matchesWildcard ("*tonvela?" + model + "?(hk?iii)*", true);
}

const KeyboardModel* KeyboardModels::withPid (int pid)
{
    for (const auto& model : all())
        if (model.pid == pid)
            return &model;

    return nullptr;
}

const KeyboardModel* KeyboardModels::named (const juce::String& shortName)
{
    for (const auto& model : all())
        if (shortName.trim().equalsIgnoreCase (model.shortName))
            return &model;

    return nullptr;
}

int KeyboardModels::indexOf (int pid)
{
    const auto* model = withPid (pid);
    // The subtraction works because withPid() points into this same vector: 135 is the third row
    // and gives 2.
    return model != nullptr ? (int) (model - all().data()) : -1;
}

juce::String KeyboardModels::shortNamesText()
{
    juce::StringArray names;

    for (const auto& model : all())
        names.add (model.shortName);

    const auto last = names[names.size() - 1];
    names.remove (names.size() - 1);
    return names.isEmpty() ? last : names.joinIntoString (", ") + " or " + last;
}

bool KeyboardModel::takesFirmwareNamed (const juce::String& fileName) const
{
    // The default wildcards leave the model digit open, so a 5S image name is taken by the 3S row
    // too.
    for (const auto* pattern : firmwareNames)
        if (fileName.matchesWildcard (pattern, true))
            return true;

    return false;
}

juce::String KeyboardModel::firmwareNameExample() const
{
    return "tonvela_" + juce::String (shortName).toLowerCase() + "_harmek_iii_v1.07.bin";
}

//==============================================================================
const std::vector<int>& EarlierKeyboardModels::pids()
{
    // 110 must stay first, because addressOf() returns the front entry for every number listed
    // here.
    static const std::vector<int> numbers { 110, 111, 112, 113, 114, 126 };
    return numbers;
}

bool EarlierKeyboardModels::contains (int pid)
{
    const auto& numbers = pids();
    return std::find (numbers.begin(), numbers.end(), pid) != numbers.end();
}

int EarlierKeyboardModels::addressOf (int pid)
{
    return contains (pid) ? pids().front() : pid;
}

bool EarlierKeyboardModels::takeFirmwareNamed (const juce::String& fileName)
{
    // A name such as "tonvela_5s_harmek_iii_v1.07.bin" also fits the broad wildcard below, so it
    // has to be ruled out first.
    for (const auto& model : KeyboardModels::all())
        if (model.takesFirmwareNamed (fileName))
            return false;

    return fileName.matchesWildcard ("*tonvela??s?*", true);
}

juce::String EarlierKeyboardModels::firmwareNameExample (const juce::String& shortName)
{
    return "tonvela_" + shortName.toLowerCase() + "_v1.07.bin";
}

} // namespace orvik
