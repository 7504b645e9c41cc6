#pragma once

// Shared by the fuzzing harnesses: one-time set-up and the cutting of raw input into messages.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include "ProgramContext.h"

namespace fuzz
{
    /** Starts the framework once and points the settings folder at a private temporary folder,
        so that no harness ever touches the user's own settings. */
    inline void initialiseOnce()
    {
        static bool done = false;

        if (done)
            return;

        done = true;
        char folder[] = "/tmp/vask-fuzz-XXXXXX";

        if (::mkdtemp (folder) != nullptr)
            ::setenv ("XDG_CONFIG_HOME", folder, 1);

        // Kept for the whole run: the process ends without taking the framework down.
        static auto* framework = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (framework);

        // What the harness holds for its run, as a program makes it at its start.
        static auto* context = new ProgramContext();
        juce::ignoreUnused (context);
    }

    /** A private file for harnesses that hand bytes over as a file. */
    inline juce::File scratchFile (const char* name)
    {
        const auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", "/tmp"));
        return folder.getChildFile (name);
    }

    /** Bytes as the framework hands over a name: whole UTF-8 without a zero, else nothing. */
    inline bool textOf (const uint8_t* data, size_t size, juce::String& text)
    {
        const auto* chars = reinterpret_cast<const char*> (data);

        if (std::memchr (chars, 0, size) != nullptr || ! juce::CharPointer_UTF8::isValidString (chars, (int) size))
            return false;

        text = juce::String::fromUTF8 (chars, (int) size);
        return true;
    }

    /** Cuts the input into raw MIDI messages: each is a length byte (1 + its low five bits)
        followed by that many bytes, so malformed and truncated messages get through too. */
    inline std::vector<juce::MidiMessage> messagesFrom (const uint8_t* data, size_t size)
    {
        std::vector<juce::MidiMessage> messages;
        size_t i = 0;

        while (i < size)
        {
            const auto length = (size_t) (1 + (data[i] & 0x1F));
            ++i;

            if (i >= size)
                break;

            const auto available = std::min (length, size - i);
            messages.emplace_back (data + i, (int) available);
            i += available;
        }

        return messages;
    }
}
