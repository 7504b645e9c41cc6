#pragma once

#include "CtMap.h"

#include <vector>

/** One place where a mapping file says something its load did not take as it stands: a mode
    that names no mode, a number outside what the keyboard takes, a type that is no type, a
    control given twice or one there is not, an attribute nothing reads. */
struct MappingFinding
{
    int control = 0;            ///< the control's identifier; 0 for the map itself
    juce::String attribute;     ///< the attribute ("mode", "chan", ...); empty for a whole element
    juce::String read;          ///< what the file holds there
    juce::String used;          ///< what the load took instead; empty when it ignored it
    juce::String text;          ///< the finding as a sentence without its full stop
};

/** Everything the load of a mapping file's bytes into `loaded` (the map the workspace made of
    those bytes) took otherwise than the file says, in the file's order: the map's mode first,
    then each control element. Bytes that do not load give nothing. */
std::vector<MappingFinding> findingsOfLoad (const juce::MemoryBlock& bytes, const CtMap& loaded);
