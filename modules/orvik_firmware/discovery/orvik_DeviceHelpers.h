#pragma once

namespace orvik
{

/** What the name of every port of a unit in firmware-upgrade mode contains. */
inline constexpr const char* upgradePortName = "Orvik firmware upgrade";

/** Sorting MIDI port names into kinds: ports of products in normal operation, ports of
    devices in firmware-upgrade mode, and ports to leave alone. */
struct DeviceHelpers
{
    /** The name filter: with acceptNormal false only upgrade-mode ports pass; with acceptAll
        every port but the system's synthesizer; otherwise normal-operation ports, the
        Windows-style ones exactly when bootTool is set. */
    static bool validDeviceName (const juce::String& name, bool acceptNormal, bool acceptAll, bool bootTool);

    /** The listed names of the outputs (or inputs) that pass the filter, once each, in list order. */
    static juce::StringArray getDeviceNames0 (bool outputs, bool acceptNormal, bool acceptAll);

    /** getDeviceNames0 in display form (see convFwug); positions correspond. */
    static juce::StringArray getDeviceNames (bool outputs, bool acceptNormal, bool acceptAll);

    /** The names that pass the filter for normal operation, without the boot-tool rule. */
    static juce::StringArray getIapDeviceNames (bool outputs, bool productsOnly);

    /** "Orvik firmware upgrade manager" for an upgrade-mode port, else the name itself. */
    static juce::String convFwug (const juce::String& name);

    /** Turns a displayed name back into the listed output name. */
    static juce::String convFwugMan (const juce::String& shown);
};

/** How many listed ports contain the text, letter case included (no cleaning, no filter). */
int numberForDevice (juce::StringRef part, bool outputs);

/** Position of the first name containing the text in getDeviceNames0 (outputs, true, true), or -1. */
int indexForFirstDevice (juce::StringRef part, bool outputs);

/** The first name whose product is pid, or an empty text. */
juce::String firstTargetNameByPid (int pid, const juce::StringArray& names);

/** How many devices of the product are connected: each by its unnumbered name or its port 1. */
int cntPureTargets (int pid);

/** The port number of a "* Port ?" name (-1 when that last character is not a digit); 1 otherwise. */
int getPortNumOfDevc (juce::String name);

/** The product's port with the highest port number (generic maker ports when allowed and
    nothing better is found). */
juce::String getFirstTarWithMaxPortNum (juce::StringArray names, int pid, bool allowGeneric);

/** The upgrade-mode port test. */
bool check_device_with_step3_logic (juce::String name);

/** The digit before the first point of a name, or 0. */
int getDevcMainVersion (juce::String name);

bool isDevcWithMidioutP (juce::String name);
bool isDevcWithMidiinP (juce::String name);
bool isDevcWithPortP (juce::String name);

/** Whether the program runs on Windows (its build for Windows). */
bool isWindows();

/** Whether a port is a unit in upgrade mode (its name holds the upgrade port's name, case ignored). */
bool isFwugDevice (const juce::String& name);

/** Over the listed outputs: upgrade-mode ports (exact case) times base, plus ports of the product. */
int getNumsOf_Fwug_and_Prod (int pid, int base);

} // namespace orvik
