/*
  ==============================================================================

   BEGIN_JUCE_MODULE_DECLARATION

    ID:                 orvik_simulation
    vendor:             orvik
    version:            1.58.0
    name:               Orvik simulation
    description:        An in-process MIDI service and a simulated Tonvela S (Harmek III)
                        keyboard on it, for the simulator, tests, benchmarks and fuzzers.
                        Never part of a shipped program. The simulated unit knows the
                        modes of the table of modes (vask_vocabulary).
    license:            GPL-3.0-or-later
    minimumCppStandard: 17

    dependencies:       orvik_core vask_vocabulary

   END_JUCE_MODULE_DECLARATION

  ==============================================================================
*/

#pragma once
#define ORVIK_SIMULATION_H_INCLUDED

/*  What the module's folders hold.

    Never in the shipped program. midi/ the in-process VirtualMidiService (ports presented by
    peers, a delivery thread that hands each message over at its due time); keyboard/
    SimulatedKeyboard, a Tonvela S (Harmek III) that decodes the mapping transfer and speaks the
    upgrade protocol with switchable faults, over a KeyboardTransport: VirtualKeyboardTransport
    on that service, or (kernel stage) tests/kernel/GadgetTransport on a USB MIDI gadget's raw
    device.
*/

#include <orvik_core/orvik_core.h>
#include <vask_vocabulary/vask_vocabulary.h>

#include <mutex>
#include <optional>
#include <vector>

#include "midi/orvik_TimedQueue.h"
#include "midi/orvik_VirtualMidiService.h"
#include "keyboard/orvik_KeyboardTransport.h"
#include "keyboard/orvik_SimulatedKeyboard.h"
