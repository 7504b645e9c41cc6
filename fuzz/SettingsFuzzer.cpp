// A settings file from anywhere (damaged, edited by hand, left by another version), restored
// into a new workspace, which is then used and saved as at the end of a session.

#include "FuzzSupport.h"
#include "tonsel.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto file = Settings::makeOptions().getDefaultFile();
    file.getParentDirectory().createDirectory();

    if (! file.replaceWithData (data, size))
        return 0;

    Zelmo workspace;
    workspace.restoreSettings();

    // Everything the editor does first with a restored workspace.
    const auto map = workspace.getCurrentMap();
    juce::ignoreUnused (workspace.getCurrentCtMode(), workspace.getPID(), map.getNumControls());
    workspace.setCtMode (CtMode (6));
    workspace.setCtMode (CtMode (1));
    return 0;
}
