/*
 * Reads the number inside a version text as a double and ranks by it: newestIn() goes through
 * compare(), and compare() through read().
 */
namespace orvik
{

double FirmwareVersion::read (const juce::String& text)
{
    const auto point = text.indexOfChar ('.');

    if (point <= 0)
        return 0.0;

    auto start = point;

    while (start > 0 && juce::CharacterFunctions::isDigit (text[start - 1]))
        --start;

    auto end = point + 1;

    // Digits past the third are ignored: in "v1.0567" the point is at 2, so end stops at 6 and
    // 1.056 is read.
    while (end < text.length() && end <= point + 3 && juce::CharacterFunctions::isDigit (text[end]))
        ++end;

    if (start == point)
        return 0.0;

    return text.substring (start, end).getDoubleValue();
}

int FirmwareVersion::compare (const juce::String& a, const juce::String& b)
{
    const auto x = read (a), y = read (b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

int FirmwareVersion::newestIn (const juce::ValueTree& catalogue)
{
    int newest = -1;

    for (int i = 0; i < catalogue.getNumChildren(); ++i)
        if (newest < 0 || compare (catalogue.getChild (i)["version"].toString(), catalogue.getChild (newest)["version"].toString()) > 0)
            newest = i;

    return newest;
}

} // namespace orvik
