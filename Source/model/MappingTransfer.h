#pragma once

#include "Maps.h"

/** The mapping transfer: the live tables carried to the keyboard as its messages (the start
    marker and message, every byte as two nibbles, the marker again and the end message). */
namespace MappingTransfer
{
    /** What Send Data and the status line say when there is no keyboard to send to, with
        what to do about it. */
    constexpr const char* noKeyboardText = "No device selected: no keyboard is connected. Connect a Tonvela S (Harmek III) "
                                           "keyboard by USB, or choose one with Connect";

    /** The product number the transfer's start message carries for a workspace pid:
        the S models without Harmek III are all addressed as 110. */
    int productNumber (int pid) noexcept;

    /** Sends the tables to the port as a map of the mode for the product; a missing MIDI
        service, no port, a port gone or held by another program, a keyboard gone during the
        transfer each fail with their own message. */
    juce::Result send (const juce::String& port, int pid, CtMode mode, const LiveTables& tables);
}
