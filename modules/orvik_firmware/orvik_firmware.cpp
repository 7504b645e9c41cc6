#include "orvik_firmware.h"

// Every unit of the module is compiled through this file.
#include "upgrader/orvik_Switches.cpp"
#include "upgrader/orvik_Timing.cpp"
#include "discovery/orvik_DeviceHelpers.cpp"
#include "selection/orvik_FirmwareNames.cpp"
#include "transfer/orvik_UpgradeProtocol.cpp"
#include "transfer/orvik_MidiInputHandler.cpp"
#include "bootloader/orvik_ToolProcess_posix.cpp"
#include "bootloader/orvik_BootLoader.cpp"
#include "upgrader/orvik_FirmwareUpgrade.cpp"
