#pragma once

#include "Maps.h"

/** Mapping files: one mode's map as UTF-8 XML. What is read is checked first, given the
    factory values of its mode for whatever it leaves out and brought into range once, so that
    the screen, a saved file and what is sent agree. */
namespace MappingFiles
{
    /** The largest mapping file that loads, and the most a loaded map may take in the settings:
        eleven of them stay well inside what a restore reads. */
    constexpr int maxBytes = 1024 * 1024;

    /** An element's bytes as the program's files hold XML: UTF-8, no DTD, lines of 60. */
    void writeXml (const juce::XmlElement& xml, juce::MemoryBlock& bytes);

    /** The bytes a map is saved as. */
    juce::Result bytesOf (const juce::ValueTree& map, juce::MemoryBlock& bytes);

    /** Writes a map to a file, whole or not at all; a failure opens with "Failed to write mapping file". */
    juce::Result save (const juce::ValueTree& map, const juce::File& file);

    /** A mapping file's bytes as a map ready to take the place of its mode's map (known by
        its mode's own slug), and the controls whose numbers were brought into range. Messages
        call the bytes by name; nothing is changed on failure. */
    juce::Result read (const juce::MemoryBlock& bytes, const juce::String& name, juce::ValueTree& map, juce::Array<int>& broughtIntoRange);

    /** What read() checks of the bytes before it completes the map: whether they are a mapping
        file, and of which mode. For lists of many files; what loads is read(). */
    juce::Result check (const juce::MemoryBlock& bytes, const juce::String& name, CtMode& mode);

    /** The bytes of a mapping file, read as every file from outside is. */
    juce::Result readFile (const juce::File& file, juce::MemoryBlock& bytes);

    /** A failure told as the sentence users and support pages know, followed by its reason. */
    juce::Result withHeadline (const juce::Result& result, const juce::String& headline);
}
