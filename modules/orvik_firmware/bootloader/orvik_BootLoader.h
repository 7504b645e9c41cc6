#pragma once

namespace orvik
{

/** Where the boot-loader host tool is looked for, relative to the working directory. */
#if JUCE_WINDOWS
 // The same folder, relative to the working directory, with the system's program suffix.
 inline constexpr const char* defaultBlhostPath = "resources/Assets/tools/mac/blhost.exe";
#else
 inline constexpr const char* defaultBlhostPath = "resources/Assets/tools/mac/blhost";
#endif

// The tool's path (g_blhost), the file step 5 writes (g_filepath_of_fw), whether the device
// may still sit in its boot loader (bToReset), the product's normal-mode ports (g_pureTarNum)
// and how long the tool may run (blhostTimeoutMs) are UpgraderNames of the state each function
// is given.

/** Whether the tool file exists (an empty path means the default one). */
bool blhostExistP (juce::String path);

/** Runs one of the tool's four commands ("keep", "erase", "write", "reset", in any letter
    case) with the tool and time limit of an upgrader's state: 1 when its output holds
    "status = " and "Success", 0 when it holds "status = " only (or nothing was run), -1 when
    it does not hold "status = " or the tool hung. */
int blhostRun (UpgraderState& state, juce::String command, juce::String argument);

/** The wizard's steps for the two boot-loader products, each on the upgrader state it is given. */
struct BootLoaderSteps
{
    struct Discovery
    {
        juce::String error;             // empty when a device was found
        bool found = false;
        juce::String chosenDevice;      // picked automatically in automatic mode
        int product = PID_UNKNOWN;
    };

    /** Step 1: wait for the product's ports, reset the device through the tool when none
        comes, and in automatic mode pick the device. */
    static Discovery step1 (UpgraderState& state, int pid, const std::function<void (const juce::String&)>& setTitle);

    /** Step 2: ask the device into its boot loader and probe the loader. Returns the error, or empty. */
    static juce::String step2 (UpgraderState& state, int pid, const juce::String& selectedDevice);

    /** Step 5: erase, write g_filepath_of_fw, reset. */
    static juce::Result step5 (UpgraderState& state);

    /** When the wizard goes: a device left in its boot loader is reset. */
    static void resetOnClose (UpgraderState& state);
};

} // namespace orvik
