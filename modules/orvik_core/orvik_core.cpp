#include "orvik_core.h"

// Every unit of the module is compiled through this file.
#include "midi/orvik_MidiPorts.cpp"
#include "midi/orvik_VirtualMidiService.cpp"
#include "network/orvik_FirmwareServer.cpp"
