#ifdef ORVIK_FIRMWARE_H_INCLUDED
 /* The module's units are compiled through this file alone: add it to a build on its own,
    never include it after the module's header. */
 #error "Incorrect use of the module's unity file"
#endif

#include "orvik_firmware.h"

// Every unit of the module is compiled through this file.
#include "discovery/orvik_DeviceHelpers.cpp"
#include "discovery/orvik_DeviceChoice.cpp"
#include "selection/orvik_FirmwareNames.cpp"
#include "selection/orvik_FirmwareChoice.cpp"
#include "selection/orvik_FirmwareSupply.cpp"
#include "transfer/orvik_UpgradeProtocol.cpp"
#include "transfer/orvik_MidiInputHandler.cpp"
#include "transfer/orvik_FirmwareImage.cpp"
#if JUCE_WINDOWS
 #include "bootloader/orvik_ToolProcess_windows.cpp"
#else
 #include "bootloader/orvik_ToolProcess_posix.cpp"
#endif
#include "bootloader/orvik_BootLoader.cpp"
// The steps come before the session, so that nothing of the session file's own can be used
// by them unseen: what both use is in their header.
#include "upgrader/orvik_UpgradeSteps.cpp"
#include "upgrader/orvik_UpgradeSession.cpp"
