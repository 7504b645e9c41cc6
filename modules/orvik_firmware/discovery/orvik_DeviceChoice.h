#pragma once

namespace orvik
{

/** The upgrader's choice of a device: the device to upgrade (step 1) or the unit in upgrade
    mode (step 3). */
struct DeviceChoice
{
    /** What an empty list shows. */
    static constexpr const char* noDeviceText = "No Orvik keyboard found: check its USB cable, its power and that no other program holds its port";

    /** The ports offered and the one shown first: for step 1 (no expected name) the first
        port of the product when exactly one unit of it is connected, for step 3 the one port
        whose name holds the expected part. The search is made up to three times, 150 ms
        apart; when it finds nothing the user is warned ("Warning: Cannot find target unit!")
        and the first port is shown. OK takes a port of the kind the step looks for; in
        automatic mode (the context's switch, or what the run says) a port that was found is
        confirmed at once. */
    static ListChoice make (int pid, const juce::String& expectedName);
    static ListChoice make (int pid, const juce::String& expectedName, bool automatic);
};

} // namespace orvik
