/*
  ==============================================================================

   BEGIN_JUCE_MODULE_DECLARATION

    ID:                 orvik_core
    vendor:             orvik
    version:            1.58.0
    name:               Orvik shared core
    description:        Product identifiers, product registry, firmware catalogue, network
                        check, command runner, the MIDI port layer, the program's waits and
                        the seam every box and chooser goes through, shared by Orvik tools;
                        nothing graphical.
    license:            GPL-3.0-or-later
    minimumCppStandard: 17

    dependencies:       juce_core juce_cryptography juce_data_structures juce_events juce_audio_basics juce_audio_devices
    linuxPackages:      dbus-1

   END_JUCE_MODULE_DECLARATION

  ==============================================================================
*/

#pragma once
#define ORVIK_CORE_H_INCLUDED

/*  What the module's folders hold.

    Shared by every Orvik tool; nothing graphical. registry/ product numbers and models, and
    KeyboardModels, the one table of the keyboard models the editor configures (product, short
    name, name, picture, keys), which the editor's list and pictures, the tool's --model,
    --simulate and completion, the simulator, the art and the registry read (the registry's own
    rows list today's five as the maker's table gives them, and a model they do not list is
    found through the table); context/ Context, what a program holds
    for its whole run in one object it makes and hands on (the upgrader's values, the dialog
    seam's answerer and presenter, the MIDI service in use, the firmware server's address, the
    names its data is filed under, the wait clock, the real-time service's connection), the
    one made last of those alive being the one the seams read; state/ UpgraderState, every value
    of the upgrader, a member of the context (the names the upgrader uses are references to its
    members); dialogs/
    the dialog seam Dialogs (every box, dialog, choice and file chooser of the editor, the
    upgrader and the tool goes through it: an Answerer answers in the user's place, else the
    windows' Presenter, else every question counts as cancelled and a message goes to standard
    error), ListChoice (a decision between a list's entries: what is offered, what is shown
    first, what OK takes, whether automatic mode confirms it, which chooser shows it); xml/ the
    checked XML reader and SafeFile, the one way files are read and written (reads without
    waiting, regular files only, within a limit; writes whole or not at all, through links,
    keeping permissions, never over a folder, device, pipe or read-only file, the standard
    streams by name where they point, in place where the folder may not be written, missing
    folders made only for our own files; every message names the file and the reason); process/
    the command runner; midi/ the MIDI port layer (MidiPorts, MidiPortService, PortProblem, the
    byte-stream reader MidiByteStream; the system service: on Linux
    orvik_SystemMidiService_linux.cpp, one ALSA sequencer client of our own that checks every
    connection, hears the system's announcements of ports coming and going and reports a service
    it may not open; elsewhere orvik_SystemMidiService_juce.cpp over the framework's classes)
    and the protocols' start marker and pacing rule (orvik_Markers.h); wait/ every wait of the
    program (pauseFor, sleep_ms, whileMessageLoopRuns, WaitClock, the fine sleep timing, and
    ScopedTransferScheduling, the real-time class a paced transfer asks for: its own where the
    user's allowance permits, else from the desktop's real-time service through RealtimeService,
    on Linux orvik_RealtimeService_linux.cpp over libdbus); network/ the firmware server's
    address, the catalogue and the downloads (every request bounded in time, and
*/

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <condition_variable>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "state/orvik_UpgraderState.h"
#include "registry/orvik_Pid.h"
#include "registry/orvik_Keyboards.h"
#include "registry/orvik_Product.h"
#include "xml/orvik_SafeXml.h"
#include "xml/orvik_SafeFile.h"
#include "process/orvik_Command.h"
#include "midi/orvik_Markers.h"
#include "wait/orvik_Wait.h"
#include "midi/orvik_MidiPorts.h"
#include "midi/orvik_MidiByteStream.h"
#include "network/orvik_FirmwareVersion.h"
#include "network/orvik_FirmwareServer.h"
#include "network/orvik_Network.h"
#include "network/orvik_FirmwareCache.h"
#include "dialogs/orvik_Dialogs.h"
#include "context/orvik_InUse.h"
#include "context/orvik_Context.h"
