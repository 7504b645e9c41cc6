/*
  ==============================================================================

   BEGIN_JUCE_MODULE_DECLARATION

    ID:                 vask_vocabulary
    vendor:             orvik
    version:            1.19.0
    name:               Tonsel vocabulary
    description:        The words of the Tonvela S (Harmek III) maps: modes, kinds, message
                        types, the table of controls, the factory byte tables and the live
                        tables the transfer sends. Plain data and pure functions over it,
                        below the model, the editor and the simulated keyboard alike.
    license:            GPL-3.0-or-later
    minimumCppStandard: 17

    dependencies:       juce_core juce_data_structures juce_audio_basics orvik_core

   END_JUCE_MODULE_DECLARATION

  ==============================================================================
*/

#pragma once
#define VASK_VOCABULARY_H_INCLUDED

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <orvik_core/orvik_core.h>

#include <array>

#include "vocabulary/Arrays.h"
#include "vocabulary/Controls.h"
