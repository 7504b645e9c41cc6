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
