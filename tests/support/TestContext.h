#pragma once

#include <orvik_ui/orvik_ui.h>

#include "ProgramContext.h"

/** A program context of the test's own, the one in use while it lives: the upgrader's values,
    the seams in use (the MIDI service, the dialogs' answerer and presenter, the firmware server),
    the names and the workspace registry start as a program's do, and nothing the test changes
    in them is seen by another test. The upgrader's names (bAuto, g_blhost ...) are its members,
    bound to its state. The working folder is put back when it ends.

    A fixture that derives from it has the names for its tests; scoped replacements made while
    it lives (ScopedService, ScopedAnswerer, ScopedAddress) are put in place in it and must end
    before it does. */
class TestContext : public ProgramContext,
                    public orvik::UpgraderNames
{
public:
    TestContext() : orvik::UpgraderNames (core.upgrader) {}

    ~TestContext()
    {
        workingFolder.setAsCurrentWorkingDirectory();
    }

private:
    const juce::File workingFolder = juce::File::getCurrentWorkingDirectory();

    JUCE_DECLARE_NON_COPYABLE (TestContext)
};
