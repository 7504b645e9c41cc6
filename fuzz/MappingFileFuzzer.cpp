// A mapping file's bytes from anywhere, loaded into the workspace as Load File loads them.
// Whatever they hold, the load either fails with a message or leaves a workspace whose current
// map saves, loads back and saves again to the very same bytes. Everything stays in memory:
// what is fuzzed is the reading and the model, not the file system.

#include "FuzzSupport.h"
#include "MappingFindings.h"
#include "tonsel.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // One workspace for the whole run, on the harness's context.
    static auto& workspace = *new Zelmo (ProgramContext::current());

    const juce::MemoryBlock bytes (data, size);

    if (workspace.openMapping (bytes).failed())
        return 0;

    // Whatever the file says, its findings name what the load took otherwise.
    juce::ignoreUnused (findingsOfLoad (bytes, workspace.getCurrentMap()));

    juce::MemoryBlock saved, savedAgain;

    if (workspace.currentMappingBytes (saved).failed())
        return 0;   // a map without its mode's node cannot be saved; that is reported

    const auto reloaded = workspace.openMapping (saved);

    if (reloaded.failed())
    {
        // What the program writes must load.
        std::fprintf (stderr, "the saved mapping does not load: %s\n", reloaded.getErrorMessage().toRawUTF8());
        __builtin_trap();
    }

    // What the program writes names its mode and holds only numbers the keyboard takes.
    for (const auto& finding : findingsOfLoad (saved, workspace.getCurrentMap()))
    {
        if ((finding.control == 0 && finding.attribute == "mode")
            || (finding.attribute != "type" && finding.attribute != "kind" && finding.used.isNotEmpty()))
        {
            std::fprintf (stderr, "the saved mapping is not read as it stands: %s\n", finding.text.toRawUTF8());
            __builtin_trap();
        }
    }

    if (workspace.currentMappingBytes (savedAgain).failed() || saved != savedAgain)
    {
        // And it must give the same map back.
        std::fprintf (stderr, "saved:\n%s\nsaved after loading it:\n%s\n",
                      juce::String::toHexString (saved.getData(), (int) saved.getSize()).toRawUTF8(),
                      juce::String::toHexString (savedAgain.getData(), (int) savedAgain.getSize()).toRawUTF8());
        __builtin_trap();
    }

    return 0;
}
