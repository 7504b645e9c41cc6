// Whatever a sender puts on the wire, at the simulated keyboard's decoder: in normal mode
// (the mapping transfer and upgrade requests) or in upgrade mode (frames and blocks).

#include "FuzzSupport.h"
#include <orvik_simulation/orvik_simulation.h>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    static orvik::VirtualMidiService service;
    static SimulatedKeyboard keyboard (service, 135);

    // Requests are decoded but not obeyed, so the unit never changes state behind the input's back.
    SimulatedKeyboard::Faults faults;
    faults.ignoreUpgradeRequests = true;
    keyboard.setFaults (faults);

    const bool upgradeMode = (data[0] & 1) != 0;

    if (upgradeMode)
        keyboard.startInUpgradeMode();
    else
        keyboard.powerCycle();

    keyboard.clearRecords();
    const auto name = upgradeMode ? juce::String (SimulatedKeyboard::upgradePortName) : keyboard.portName();
    const auto index = service.getOutputNames().indexOf (name);

    if (index < 0)
        __builtin_trap();

    auto port = service.openOutput (index);

    for (const auto& m : fuzz::messagesFrom (data + 1, size - 1))
        port->sendMessageNow (m);

    for (const auto& mapping : keyboard.getMappings())
        if (mapping.bytes.size() != 142)
            __builtin_trap();   // only whole transfers are kept

    return 0;
}
