#ifdef ORVIK_CORE_H_INCLUDED
 /* The module's units are compiled through this file alone: add it to a build on its own,
    never include it after the module's header. */
 #error "Incorrect use of the module's unity file"
#endif

#include "orvik_core.h"

// Every unit of the module is compiled through this file.
#include "context/orvik_Context.cpp"
#include "registry/orvik_Keyboards.cpp"
#include "registry/orvik_Product.cpp"
#include "xml/orvik_SafeXml.cpp"
#include "xml/orvik_SafeFile.cpp"
#include "process/orvik_Command.cpp"
#if JUCE_LINUX
 #include "wait/orvik_RealtimeService_linux.cpp"
#endif
#include "wait/orvik_Wait.cpp"
#include "midi/orvik_MidiPorts.cpp"
#if JUCE_LINUX && JUCE_ALSA
 #include "midi/orvik_SystemMidiService_linux.cpp"
#else
 #include "midi/orvik_SystemMidiService_juce.cpp"
#endif
#include "network/orvik_FirmwareVersion.cpp"
#include "network/orvik_FirmwareServer.cpp"
#include "network/orvik_Network.cpp"
#include "network/orvik_FirmwareCache.cpp"
#include "dialogs/orvik_Dialogs.cpp"
