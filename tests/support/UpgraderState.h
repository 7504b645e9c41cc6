#pragma once

#include <orvik_ui/orvik_ui.h>

/** Every process-wide value of the upgrader (the one UpgraderState: its switches, the state a
    run leaves, the boot-loader path and limits, the registry's tables, the tools it starts)
    and the working folder, saved when this is made and put back when it ends: a test that
    changes any of them leaves none changed. */
class ScopedUpgraderState
{
public:
    ScopedUpgraderState() = default;

    ~ScopedUpgraderState()
    {
        orvik::UpgraderState::current() = saved;
        workingFolder.setAsCurrentWorkingDirectory();
    }

private:
    const orvik::UpgraderState saved = orvik::UpgraderState::current();
    const juce::File workingFolder = juce::File::getCurrentWorkingDirectory();

    JUCE_DECLARE_NON_COPYABLE (ScopedUpgraderState)
};
