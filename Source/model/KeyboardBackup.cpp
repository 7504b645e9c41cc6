/*
 * Converts between the workspace's maps and one XML file holding a format version, the keyboard's
 * product number and a map element for each mode saved. Saving copies the maps into a Contents,
 * turns that into bytes and writes them. Reading checks from the outside in: size, text, XML,
 * root, version, product number, then the maps one by one. The first failure ends it with a
 * message that names the file, and the caller's Contents is replaced only after everything has
 * passed.
 */
#include "KeyboardBackup.h"
#include "tonsel.h"

namespace KeyboardBackup
{

namespace
{
    juce::Result notABackup (const juce::String& name, const juce::String& why)
    {
        return juce::Result::fail (name + " is not a backup of the keyboard: " + why);
    }

    /** The mode a map element names by its slug, exactly as the table of modes spells it. */
    std::optional<CtMode> modeNamedBy (const juce::XmlElement& map)
    {
        if (! map.hasAttribute (Tags::mode.toString()))
            return std::nullopt;

        // Compared with the table instead of building a mode from the text, so an unknown slug
        // gives nothing and the caller can refuse it. Spaces around it are ignored, letter case is
        // not.
        const auto slug = map.getStringAttribute (Tags::mode.toString()).trim();

        for (int m = 0; m < CtMode::count(); ++m)
            if (CtMode (m).getSlug() == slug)
                return CtMode (m);

        return std::nullopt;
    }

    bool isKnownPid (int pid)
    {
        return orvik::KeyboardModels::withPid (pid) != nullptr || orvik::EarlierKeyboardModels::contains (pid);
    }

    /** A whole number as the text of an attribute; nothing for other text. */
    std::optional<int> wholeNumber (const juce::String& text)
    {
        const auto t = text.trim();

        // Nine digits at most, because 999999999 fits an int and ten digits may not. A sign is
        // refused, so the result is never negative.
        if (t.isEmpty() || t.length() > 9 || ! t.containsOnly ("0123456789"))
            return std::nullopt;

        return t.getIntValue();
    }
}

int maxBytes()
{
    // The smaller of the two limits holds: what the XML reader takes, or one full mapping file for
    // each mode.
    return juce::jmin (orvik::SafeXml::maxBytes, MappingFiles::maxBytes * juce::jmax (1, CtMode::count()));
}

juce::ValueTree Contents::mapFor (CtMode mode) const
{
    // Returns a handle to the stored map, not a copy; an invalid tree means there is none for the
    // mode.
    for (const auto& map : maps)
        if (CtMap (map).getCtMode() == mode)
            return map;

    return {};
}

Contents of (const Zelmo& workspace)
{
    Contents contents;
    contents.pid = (int) workspace.getPID();

    for (const auto& map : workspace.getModes())
        if (map.hasType (Tags::map))
            contents.maps.push_back (map.createCopy());

    return contents;
}

juce::Result bytesOf (const Contents& contents, juce::MemoryBlock& bytes)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", version);
    root.setAttribute (Tags::pid, contents.pid);

    for (const auto& map : contents.maps)
    {
        auto xml = map.createXml();

        // An invalid tree gives no XML. The whole backup fails then, so no file is written with a
        // map left out.
        if (xml == nullptr)
            return juce::Result::fail ("Could not write the backup: a map is empty");

        // The root takes ownership of the element and deletes it with itself, hence the release.
        root.addChildElement (xml.release());
    }

    // Written as mapping files are, so each <map> reads as one.
    MappingFiles::writeXml (root, bytes);
    return juce::Result::ok();
}

juce::Result save (const Contents& contents, const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (const auto made = bytesOf (contents, bytes); made.failed())
        return made;

    return MappingFiles::withHeadline (orvik::SafeFile::write (file, bytes.getData(), bytes.getSize()), "Failed to write backup file");
}

juce::Result save (const Zelmo& workspace, const juce::File& file)
{
    return save (of (workspace), file);
}

juce::Result read (const juce::MemoryBlock& bytes, const juce::String& name, Contents& contents)
{
    const auto limit = maxBytes();

    // Tested before the bytes are decoded, so an oversized input costs no further work.
    if (bytes.getSize() > (size_t) limit)
        return juce::Result::fail (name + " is larger than " + orvik::SafeFile::sizeText ((size_t) limit) + ".");

    juce::String text;

    if (! orvik::SafeXml::readText (bytes, text, limit))
        return notABackup (name, juce::String ("it is ") + (bytes.isEmpty() ? "empty." : "not text."));

    const auto xml = orvik::SafeXml::parse (text);

    if (xml == nullptr)
        return notABackup (name, "it is not XML that can be read safely.");

    if (! xml->hasTagName (rootTag))
        return notABackup (name, "its root element is <" + xml->getTagName() + ">.");

    const auto written = wholeNumber (xml->getStringAttribute ("version"));

    if (! written.has_value() || *written < 1)
        return notABackup (name, "it names no version of its format.");

    // Comes before the product number and the maps, so a newer format is reported as such and not
    // as a fault in contents this version does not know.
    if (*written > version)
        return juce::Result::fail (name + " was written by a newer version of Tonsel: its format is version "
                                   + juce::String (*written) + ", and this one reads version " + juce::String (version) + ".");

    const auto pid = wholeNumber (xml->getStringAttribute (Tags::pid.toString()));

    if (! pid.has_value() || ! isKnownPid (*pid))
        return notABackup (name, "it names no keyboard model Tonsel knows (product number "
                                 + xml->getStringAttribute (Tags::pid.toString()).quoted() + ").");

    // Filled aside, so that a failure halfway leaves the caller's contents as they were.
    Contents read;
    read.pid = *pid;

    for (auto* element : xml->getChildIterator())
    {
        if (! element->hasTagName (Tags::map.toString()))
            return notABackup (name, "it holds <" + element->getTagName() + ">, which is not a map.");

        const auto mode = modeNamedBy (*element);

        if (! mode.has_value())
            return notABackup (name, "a map names no mode Tonsel knows ("
                                     + element->getStringAttribute (Tags::mode.toString()).quoted() + ").");

        // Compared with the maps read so far, so the second of a pair is refused. Without this,
        // mapFor would find the first and pass over the other.
        if (read.mapFor (*mode).isValid())
            return notABackup (name, "it holds two maps of " + mode->getName() + ".");

        // Each map is read as a mapping file of its own: the same checks, the same completion
        // from its mode's factory map and the same range rules.
        juce::MemoryBlock mapBytes;
        {
            // The stream has its own scope because it trims the block to the length written when
            // it is destroyed; read after that, mapBytes ends where the XML does.
            juce::MemoryOutputStream out (mapBytes, false);
            juce::XmlElement::TextFormat options;
            options.dtd = {};
            options.customEncoding = "UTF-8";
            element->writeTo (out, options);
        }

        juce::ValueTree map;
        juce::Array<int> adjusted;

        // One bad map fails the whole backup, with the mapping reader's own message under a name
        // that says which map it was.
        if (const auto one = MappingFiles::read (mapBytes, "The map of " + mode->getName() + " in " + name, map, adjusted); one.failed())
            return one;

        read.maps.push_back (map);
    }

    if (read.maps.empty())
        return notABackup (name, "it holds no map.");

    // Puts the maps in the order of the modes, whatever their order in the file. No two share a
    // mode by now, so there are no ties.
    std::sort (read.maps.begin(), read.maps.end(), [] (const juce::ValueTree& a, const juce::ValueTree& b)
    {
        return (int) CtMap (a).getCtMode() < (int) CtMap (b).getCtMode();
    });

    contents = std::move (read);
    return juce::Result::ok();
}

juce::Result readFile (const juce::File& file, Contents& contents)
{
    juce::MemoryBlock bytes;

    // The limit is given to the file reader as well, so a large file is stopped there; read tests
    // it again for callers that bring their own bytes.
    if (const auto got = orvik::SafeFile::read (file, bytes, (size_t) maxBytes(), "backup file"); got.failed())
        return got;

    return read (bytes, file.getFileName().quoted(), contents);
}

} // namespace KeyboardBackup
