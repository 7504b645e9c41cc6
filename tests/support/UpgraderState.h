#pragma once

#include <orvik_ui/orvik_ui.h>

/** Every process-wide value of the upgrader (its switches, the state a run leaves, the
    boot-loader path and limits, the tools it starts) and the working folder, saved when this
    is made and put back when it ends: a test that changes any of them leaves none changed. */
class ScopedUpgraderState
{
public:
    ScopedUpgraderState() = default;

    ~ScopedUpgraderState()
    {
        ::bAuto = automatic;
        ::bSerial = serial;
        ::g_manualSelectQ = manualSelect;
        orvik::bTest_fwug = testMode;
        orvik::blhostQ = bootLoaderProduct;
        orvik::bEsc = escape;
        orvik::bForAnyOrvik = forAnyOrvik;
        orvik::bResetTitle = resetTitle;
        orvik::protectUiQ = protectUi;
        orvik::_num_UpgradeSuccess = successes;
        orvik::g_blhost = bootLoaderTool;
        orvik::g_filepath_of_fw = imagePath;
        orvik::bToReset = toReset;
        orvik::g_pureTarNum = target;
        orvik::blhostTimeoutMs = bootLoaderTimeoutMs;
        orvik::UpgradeSession::deviceNameTools() = nameTools;
        workingFolder.setAsCurrentWorkingDirectory();
    }

private:
    const bool automatic = ::bAuto, serial = ::bSerial, manualSelect = ::g_manualSelectQ;
    const bool testMode = orvik::bTest_fwug, bootLoaderProduct = orvik::blhostQ, escape = orvik::bEsc;
    const bool forAnyOrvik = orvik::bForAnyOrvik, resetTitle = orvik::bResetTitle, protectUi = orvik::protectUiQ;
    const int successes = orvik::_num_UpgradeSuccess;
    const juce::String bootLoaderTool = orvik::g_blhost, imagePath = orvik::g_filepath_of_fw;
    const bool toReset = orvik::bToReset;
    const int target = orvik::g_pureTarNum, bootLoaderTimeoutMs = orvik::blhostTimeoutMs;
    const juce::StringArray nameTools = orvik::UpgradeSession::deviceNameTools();
    const juce::File workingFolder = juce::File::getCurrentWorkingDirectory();

    JUCE_DECLARE_NON_COPYABLE (ScopedUpgraderState)
};
