/*
 * Builds byte vectors from hex text or by copying a raw buffer.
 */
#pragma once

#include <juce_core/juce_core.h>
#include <vector>

/** Bytes written as in a protocol description: "19 90 32 7F 00 00". */
inline std::vector<juce::uint8> hexBytes (const juce::String& text)
{
    std::vector<juce::uint8> bytes;

    /* Two separators in a row yield an empty token, which would otherwise add a zero byte. */
    for (const auto& token : juce::StringArray::fromTokens (text, " ;,", {}))
        if (token.isNotEmpty())
            bytes.push_back ((juce::uint8) token.getHexValue32());

    return bytes;
}

inline std::vector<juce::uint8> bytesAt (const juce::uint8* data, int count)
{
    return std::vector<juce::uint8> (data, data + count);
}
