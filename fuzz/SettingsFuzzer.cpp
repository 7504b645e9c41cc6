// A settings file's bytes from anywhere (damaged, edited by hand, left by another version),
// restored into a new workspace, which is then used and saved as at the end of a session.
// Everything stays in memory: what is fuzzed is the reading of the settings and the model.
// What the save produces must restore again.

#include "FuzzSupport.h"
#include "tonsel.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock bytes (data, size);

    // Bytes that hold no settings are set aside by the program before anything else happens.
    if (! Settings::readProperties (bytes).has_value())
        return 0;

    Zelmo workspace;
    workspace.neverSaveSettings();

    if (! workspace.restoreSettingsFrom (bytes))
        return 0;   // no maps in them: the factory workspace stays, nothing of the input is used

    // Everything the editor does first with a restored workspace.
    const auto map = workspace.getCurrentMap();
    juce::ignoreUnused (workspace.getCurrentCtMode(), workspace.getPID(), map.getNumControls());
    workspace.setCtMode (CtMode (6));
    workspace.setCtMode (CtMode (1));

    // Restored into the same workspace: a restore replaces every map it holds.
    if (! workspace.restoreSettingsFrom (workspace.settingsBytes()))
    {
        // What the program saves must come back at the next start.
        std::fprintf (stderr, "the saved settings do not restore\n");
        __builtin_trap();
    }

    return 0;
}
