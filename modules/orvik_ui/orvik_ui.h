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

// dialogs/ (the seam shown in windows, the keyboard's use of every window, the choosers' form)
// uses no other folder; upgrader/ (the wizard's window and its entry point) uses dialogs/.
namespace orvik
{
    /** Everything the windows show, or show a box over, is one of the framework's components. */
    template <typename T> struct WindowParts        { using Part = juce::Component; };

    /** The component a window's part is; nullptr for none. */
    inline juce::Component* componentOf (WindowPart part) noexcept      { return part.as<juce::Component>(); }
}

#include "dialogs/orvik_KeyboardUse.h"
#include "dialogs/orvik_ChooserComponent.h"
#include "dialogs/orvik_WindowDialogs.h"
#include "dialogs/orvik_HoverTooltips.h"
#include "upgrader/orvik_FirmwareUpgradeComponent.h"
#include "upgrader/orvik_FirmwareUpgrade.h"
