#include "orvik_core.h"

// Every unit of the module is compiled through this file.
#include "registry/orvik_Product.cpp"
#include "xml/orvik_SafeXml.cpp"
#include "xml/orvik_SafeFile.cpp"
#include "process/orvik_Command.cpp"
#include "midi/orvik_Timing.cpp"
#include "midi/orvik_MidiPorts.cpp"
#include "midi/orvik_VirtualMidiService.cpp"
#include "network/orvik_FirmwareServer.cpp"
#include "network/orvik_Network.cpp"
