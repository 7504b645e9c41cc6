#pragma once

namespace orvik
{

/**
    The names the upgrader's code knows its values by, each a reference to a member of one
    UpgraderState (a context's): an UpgradeSession has them as members, bound to the state of
    the context it runs on; a function that reads a few binds its own. They outlive any one
    wizard: a second wizard on the same context starts with what the first one left.
*/
struct UpgraderNames
{
    explicit UpgraderNames (UpgraderState& state) noexcept
        : bAuto (state.automatic), bSerial (state.serial), g_manualSelectQ (state.manualSelect),
          bTest_fwug (state.testMode), blhostQ (state.bootLoaderProduct), bEsc (state.escape),
          bForAnyOrvik (state.forAnyOrvik), bResetTitle (state.resetTitle), protectUiQ (state.protectUi),
          _num_UpgradeSuccess (state.successes),
          g_blhost (state.bootLoaderTool), g_filepath_of_fw (state.imagePath), bToReset (state.toReset),
          g_pureTarNum (state.targetPorts), blhostTimeoutMs (state.bootLoaderTimeoutMs),
          g_forTargetDeviceQ (state.forTargetDevice)
    {
    }

    // The switches.
    bool& bAuto;                    ///< automatic mode: each step that succeeds starts the next
    bool& bSerial;                  ///< serial mode: in automatic mode, start over after each upgrade
    bool& g_manualSelectQ;          ///< the firmware-version chooser waits for the user even in automatic mode
    bool& bTest_fwug;               ///< test mode: generic maker ports count as upgrade candidates
    bool& blhostQ;                  ///< the current product is written by the boot-loader host tool
    bool& bEsc;                     ///< the user asked to stop (Escape)

    // What a run leaves.
    bool& bForAnyOrvik;             ///< the device chooser offers every Orvik product
    bool& bResetTitle;              ///< the next step sets the window's name afresh
    bool& protectUiQ;               ///< a step runs, the buttons are disabled
    int& _num_UpgradeSuccess;       ///< upgrades written in this run

    // The boot-loader path.
    juce::String& g_blhost;         ///< the tool's path; the wizard sets it when it is built
    juce::String& g_filepath_of_fw; ///< the firmware file step 5 writes; step 4 sets it
    bool& bToReset;                 ///< the device may still sit in its boot loader: set by step 2, cleared by step 5
    int& g_pureTarNum;              ///< normal-mode ports of the current product, counted in steps 1 and 2
    int& blhostTimeoutMs;           ///< how long the tool may run before it is ended and counted as not answering

    // The registry.
    int& g_forTargetDeviceQ;        ///< 1 when the target-device tables answer
};

} // namespace orvik
