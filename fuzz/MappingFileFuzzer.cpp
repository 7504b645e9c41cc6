// A mapping file from anywhere, loaded into the workspace. Whatever it holds, the load either
// fails with a message or leaves a workspace whose current map saves, loads back and saves
// again to the very same file.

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
    static const auto file = fuzz::scratchFile ("mapping.xml");
    static const auto saved = fuzz::scratchFile ("mapping-saved.xml");
    static const auto savedAgain = fuzz::scratchFile ("mapping-saved-again.xml");

    if (! file.replaceWithData (data, size))
        return 0;

    auto& workspace = *Zelmo::getInstance();

    if (workspace.openFile (file).failed())
        return 0;

    if (workspace.saveCurrentMapping (saved).failed())
        return 0;   // a map without its mode's node cannot be saved; that is reported

    const auto reloaded = workspace.openFile (saved);

    if (reloaded.failed())
    {
        // A file the program wrote must load.
        std::fprintf (stderr, "the saved file does not load: %s\n", reloaded.getErrorMessage().toRawUTF8());
        __builtin_trap();
    }

    if (workspace.saveCurrentMapping (savedAgain).failed()
        || saved.loadFileAsString() != savedAgain.loadFileAsString())
    {
        // And it must give the same map back.
        std::fprintf (stderr, "saved:\n%s\nsaved after loading it:\n%s\n", saved.loadFileAsString().toRawUTF8(),
                      savedAgain.loadFileAsString().toRawUTF8());
        __builtin_trap();
    }

    return 0;
}
