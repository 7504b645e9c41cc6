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

/*  What the module's folders hold.

    The windows Orvik tools share. dialogs/ WindowDialogs (the seam's Presenter: a box or dialog
    shown over another modal window stays above it; the file choosers (FileChooser,
    browseForFileToOpen and browseForFileToSave) are the framework's own, with the focus in the
    name field; the window active before a chooser or dialog gets the focus back after it;
    install() is called by everything that makes windows), KeyboardUse (what makes every window
    usable from the keyboard: the focus outline of buttons, switches, boxes and text fields,
    Space pressing the focused button), ChooserComponent (the choosers' form: list, Cancel, a
    confirming button; confirmEntry chooses by text as a click does; Return on the list
    confirms), HoverTooltips (a window's tooltips, made only while the mouse moves over it: the
    framework's tooltip window looks at the mouse ten times a second while it lives),
    ListChooserComponent, which shows a ListChoice, and the upgrader's two choosers built on it,
    DeviceSelectComponent (getLastSelectedDevice, getSelectedProduct) and
    FirmwareSelectComponent (getDownloadUrl); upgrader/ the wizard's window
    FirmwareUpgradeComponent and FirmwareUpgrade (the entry point, and mayQuitNow, which the
    application asks before it quits; a run standing at a box or chooser,
    Dialogs::answersAwaited, lets the system's quit go ahead at once).
*/

#include <orvik_firmware/orvik_firmware.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

// look/ (the one look of every window) and dialogs/ (the seam shown in windows, the keyboard's
// use of every window, the choosers' form) use each other's focus outline only; upgrader/ (the
// wizard's window and its entry point) uses dialogs/.
namespace orvik
{
    /** Everything the windows show, or show a box over, is one of the framework's components. */
    template <typename T> struct WindowParts        { using Part = juce::Component; };

    /** The component a window's part is; nullptr for none. */
    inline juce::Component* componentOf (WindowPart part) noexcept      { return part.as<juce::Component>(); }
}

#include "look/orvik_Look.h"
#include "dialogs/orvik_KeyboardUse.h"
#include "dialogs/orvik_ChooserComponent.h"
#include "dialogs/orvik_WindowDialogs.h"
#include "dialogs/orvik_HoverTooltips.h"
#include "upgrader/orvik_FirmwareUpgradeComponent.h"
#include "upgrader/orvik_FirmwareUpgrade.h"
