#include "MappingFiles.h"

namespace MappingFiles
{

juce::Result withHeadline (const juce::Result& result, const juce::String& headline)
{
    if (result.wasOk())
        return result;

    auto reason = result.getErrorMessage();

    // "There is no mapping file ..." reads on as "there is no ..."; names and quotes keep their case.
    if (reason.length() > 1 && juce::CharacterFunctions::isUpperCase (reason[0]) && juce::CharacterFunctions::isLowerCase (reason[1]))
        reason = reason.substring (0, 1).toLowerCase() + reason.substring (1);

    return juce::Result::fail (headline + ": " + reason);
}

void writeXml (const juce::XmlElement& xml, juce::MemoryBlock& bytes)
{
    juce::XmlElement::TextFormat options;
    options.dtd = {};
    options.customEncoding = "UTF-8";
    options.lineWrapLength = 60;

    bytes.reset();
    juce::MemoryOutputStream text (bytes, false);
    xml.writeTo (text, options);
}

juce::Result bytesOf (const juce::ValueTree& map, juce::MemoryBlock& bytes)
{
    auto xml = map.createXml();

    if (xml == nullptr)
        return juce::Result::fail ("Could not save current mapping to disk");

    writeXml (*xml, bytes);
    return juce::Result::ok();
}

juce::Result save (const juce::ValueTree& map, const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (const auto made = bytesOf (map, bytes); made.failed())
        return made;

    return withHeadline (orvik::SafeFile::write (file, bytes.getData(), bytes.getSize()), "Failed to write mapping file");
}

juce::Result readFile (const juce::File& file, juce::MemoryBlock& bytes)
{
    return orvik::SafeFile::read (file, bytes, (size_t) maxBytes, "mapping file");
}

namespace
{
    /** The bytes as the tree of a map, before anything is completed or brought into range. */
    juce::Result parse (const juce::MemoryBlock& bytes, const juce::String& name, juce::ValueTree& loaded)
    {
        if (bytes.getSize() > (size_t) maxBytes)
            return juce::Result::fail (name + " is larger than " + orvik::SafeFile::sizeText ((size_t) maxBytes) + ".");

        juce::String text;

        if (! orvik::SafeXml::readText (bytes, text, maxBytes))
            return juce::Result::fail (name + " is not a mapping file: it is " + (bytes.isEmpty() ? "empty." : "not text."));

        const auto xml = orvik::SafeXml::parse (text);

        if (xml == nullptr)
            return juce::Result::fail (name + " is not a mapping file: it is not XML that can be read safely.");

        if (! xml->hasTagName (Tags::map.toString()))
            return juce::Result::fail (name + " is not a mapping file: its root element is <" + xml->getTagName() + ">.");

        loaded = orvik::SafeXml::toTree (*xml);

        if (! loaded.isValid())
            return juce::Result::fail (name + " is not a mapping file: an element names a property twice.");

        return juce::Result::ok();
    }
}

juce::Result check (const juce::MemoryBlock& bytes, const juce::String& name, CtMode& mode)
{
    juce::ValueTree loaded;

    if (const auto parsed = parse (bytes, name, loaded); parsed.failed())
        return parsed;

    mode = CtMap (loaded).getCtMode();
    return juce::Result::ok();
}

juce::Result read (const juce::MemoryBlock& bytes, const juce::String& name, juce::ValueTree& map, juce::Array<int>& broughtIntoRange)
{
    juce::ValueTree loaded;

    if (const auto parsed = parse (bytes, name, loaded); parsed.failed())
        return parsed;

    // What the file does not say keeps the factory values of its mode, the same on the
    // screen, in a saved file and in what is sent.
    Maps::completeFromFactory (loaded);

    // What the screen shows, Save File writes and Send Data sends is the same value: one
    // the file has out of its range is brought into it here, once.
    const auto adjusted = Maps::bringIntoRange (loaded);

    // The map is known by the canonical name of the mode it is loaded as, so the workspace
    // keeps exactly one map per mode and always has a current map.
    loaded.setProperty (Tags::mode, CtMap (loaded).getCtMode().getSlug(), nullptr);

    // What loads must also come back after a restart: the map as the settings will hold it
    // stays within its share of what a restore reads.
    if (const auto saved = loaded.createXml();
        saved == nullptr || saved->toString().getNumBytesAsUTF8() > (size_t) maxBytes)
        return juce::Result::fail (name + " is not loaded: its map would take more than "
                                   + orvik::SafeFile::sizeText ((size_t) maxBytes) + " in the settings.");

    map = loaded;
    broughtIntoRange = adjusted;
    return juce::Result::ok();
}

} // namespace MappingFiles
