/*
  ==============================================================================

   BEGIN_JUCE_MODULE_DECLARATION

    ID:                 orvik_firmware
    vendor:             orvik
    version:            1.58.0
    name:               Orvik firmware upgrader
    description:        The firmware upgrade shared by Orvik tools: finding the keyboard, the
                        firmware, the upgrade protocol and the wizard's steps; nothing
                        graphical (the wizard's window is in orvik_ui).
    license:            GPL-3.0-or-later
    minimumCppStandard: 17

    dependencies:       orvik_core

   END_JUCE_MODULE_DECLARATION

  ==============================================================================
*/

#pragma once
#define ORVIK_FIRMWARE_H_INCLUDED

/*  What the module's folders hold.

    The firmware upgrader without its window. discovery/ sorting port names into keyboards in
    normal operation and units in upgrade mode (DeviceHelpers) and what the device chooser
    offers (DeviceChoice); selection/ firmware file names and versions and what the version
    chooser offers (FirmwareChoice); the download address of an entry (firmwareDownloadUrl);
    where the image a run writes comes from, its checks and its keeping (FirmwareSupply, for the
    wizard's step 4 and the tool alike);
    transfer/ the upgrade protocol's frames (constant templates; each frame sent is a copy with
    its parameter and checksum), the paced write (MidiInputHandler) and the checks every image
    passes before the keyboard is asked for anything (FirmwareImage: a regular file, opened
    without waiting, 512 bytes up to 2 MiB); bootloader/ the boot-loader tool path
    (ToolProcess); switches/ the names of the upgrader's modes and values (orvik_Switches:
    UpgraderNames, references to the members of a context's UpgraderState); upgrader/
    UpgradeSession (a run asked for by an UpgradeRequest, its steps driven by one loop, its
    UpgradeOutcome; the table of what the user may do when, quitting the program included; it
    shows itself through an UpgradeView, which the wizard's window and the tool's console
    implement).
*/

#include <orvik_core/orvik_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>
#include <string>
#include <vector>

namespace orvik
{
    /** The upgrader's own version, shown in its title and About box. */
    inline constexpr const char* upgraderVersion = "1.58";

    /** The upgrader's name and copyright years, shown in its About box. */
    inline constexpr const char* upgraderName = "Orvik Firmware Upgrader";
    inline constexpr const char* upgraderYears = "2018-2023";
}

// The folders in layers, each using only those listed before it: switches/ (the upgrader's
// modes) uses no other folder; discovery/ and selection/ make their choices as the dialog
// seam's ListChoice and read the switches; transfer/ uses discovery/, bootloader/ discovery/
// and the switches; upgrader/ uses them all.
#include "switches/orvik_Switches.h"
#include "discovery/orvik_DeviceHelpers.h"
#include "discovery/orvik_DeviceChoice.h"
#include "selection/orvik_FirmwareNames.h"
#include "selection/orvik_FirmwareChoice.h"
#include "selection/orvik_FirmwareSupply.h"
#include "transfer/orvik_UpgradeProtocol.h"
#include "transfer/orvik_MidiInputHandler.h"
#include "transfer/orvik_FirmwareImage.h"
#include "bootloader/orvik_ToolProcess.h"
#include "bootloader/orvik_BootLoader.h"
#include "upgrader/orvik_UpgradeSession.h"
