// MIDI bytes arriving from a device in upgrade mode at the transfer's reply handler. Only a
// Note On on channel 16 may raise a flag.

#include "FuzzSupport.h"
#include <orvik_firmware/orvik_firmware.h>

namespace
{
    struct Owner : public orvik::UpgradeProgressListener
    {
        int getUpgradePid() const override                       { return 135; }
        void setPartialProgress2 (int, int, int) override        {}
        void setHeading (const juce::String&) override           {}
    };

    bool anyFlag (const orvik::MidiInputHandler& h)
    {
        return h.bResetAck || h.bWriteAck || h.bEraseAck || h.bConnectAck || h.bPowerCycle || h.bSpare || h.bNote3;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Owner owner;
    static orvik::MidiInputHandler handler (owner);

    for (const auto& m : fuzz::messagesFrom (data, size))
    {
        handler.resetStatusBits();
        handler.handleIncomingMidiMessage (nullptr, m);

        const bool reply = m.getRawDataSize() == 3 && m.getRawData()[0] == 0x9F;

        if (anyFlag (handler) && ! reply)
            __builtin_trap();
    }

    return 0;
}
