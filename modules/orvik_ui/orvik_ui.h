/*
  ==============================================================================

   BEGIN_JUCE_MODULE_DECLARATION

    ID:                 orvik_ui
    vendor:             orvik
    version:            1.58.0
    name:               Orvik windows
    description:        How Orvik tools show the dialog seam's questions in windows, what makes
                        every window usable from the keyboard, the choosers and the firmware
                        upgrade wizard's window.
    license:            GPL-3.0-or-later
    minimumCppStandard: 17

    dependencies:       orvik_firmware juce_gui_basics juce_gui_extra

   END_JUCE_MODULE_DECLARATION

  ==============================================================================
*/

#pragma once
#define ORVIK_UI_H_INCLUDED

#include <orvik_firmware/orvik_firmware.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

// look/ (the one look of every window) and dialogs/ (the seam shown in windows, the keyboard's
// use of every window, the choosers' form) use each other's focus outline only; upgrader/ (the
// wizard's window and its entry point) uses dialogs/.
#include "look/orvik_Look.h"
#include "dialogs/orvik_KeyboardUse.h"
#include "dialogs/orvik_ChooserComponent.h"
#include "dialogs/orvik_WindowDialogs.h"
#include "dialogs/orvik_HoverTooltips.h"
#include "upgrader/orvik_FirmwareUpgradeComponent.h"
#include "upgrader/orvik_FirmwareUpgrade.h"
