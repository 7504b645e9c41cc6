#pragma once

namespace orvik
{

/**
    Every value of the firmware upgrader that outlives one wizard, a member of the program's
    Context: the switches the wizard's keys set, what a run leaves for the next, the boot-loader
    path and limits, and which product tables the registry answers from. The names the
    upgrader's code uses (bAuto, g_blhost, g_forTargetDeviceQ ...) are references to the members
    of the state of the context it runs on (UpgradeSession's members, or bound where a function
    reads one), so a context of its own gives a test all of them fresh.

    A second wizard on the same context starts with what the first one left. Only the message
    thread touches them.
*/
struct UpgraderState
{
    // The switches.
    bool automatic = false;             ///< bAuto: each step that succeeds starts the next
    bool serial = false;                ///< bSerial: in automatic mode, start over after each upgrade
    bool manualSelect = false;          ///< g_manualSelectQ: the version chooser waits even in automatic mode
    bool testMode = false;              ///< bTest_fwug: generic maker ports count as upgrade candidates
    bool bootLoaderProduct = false;     ///< blhostQ: the product is written by the boot-loader host tool
    bool escape = false;                ///< bEsc: the user asked to stop

    // What a run leaves.
    bool forAnyOrvik = false;           ///< bForAnyOrvik: the device chooser offers every Orvik product
    bool resetTitle = true;             ///< bResetTitle: the next step sets the window's name afresh
    bool protectUi = false;             ///< protectUiQ: a step runs, the buttons are disabled
    int successes = 0;                  ///< _num_UpgradeSuccess: upgrades written in this run
    bool wizardStarting = false;        ///< a wizard (or its warning box) is up

    // The boot-loader path.
    juce::String bootLoaderTool;        ///< g_blhost: the tool's path
    juce::String imagePath;             ///< g_filepath_of_fw: the file step 5 writes
    bool toReset = false;               ///< bToReset: the device may still sit in its boot loader
    int targetPorts = 0;                ///< g_pureTarNum: normal-mode ports of the product
    int bootLoaderTimeoutMs = 3 * 60 * 1000;   ///< blhostTimeoutMs: how long the tool may run

    // The registry.
    int forTargetDevice = 0;            ///< g_forTargetDeviceQ: 1 when the target-device tables answer

    // Names set once at start.
    juce::StringArray deviceNameTools { "/usr/bin/qjackctl", "/usr/bin/aconnectgui" };   ///< programs that rename ports
};

} // namespace orvik
