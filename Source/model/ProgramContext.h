#pragma once

#include <orvik_core/orvik_core.h>
#include <vask_vocabulary/vask_vocabulary.h>
#include <memory>
#include <vector>

class Zelmo;

//==============================================================================
/** Everything a program built on the model holds for its whole run, in one object the
    program makes (the editor's application, the tool, the simulator, a test): the core's
    context (the upgrader's values, the seams in use, the names its data is filed under, the
    waits) and what is the model's own: the workspaces the program edits with and the live byte
    tables they write and send. The editor keeps the size its windows are drawn at here too.

    The program context in use is the one made last of those alive, whatever order they end
    in; so are its core context and its tables. A workspace is made on a context and registers
    there, so workspaces on two contexts never see each other. */
class ProgramContext
{
public:
    ProgramContext();
    ~ProgramContext();

    /** The program context in use: the one made last of those alive. */
    static ProgramContext& current() noexcept;

    /** Whether one is alive. */
    static bool exists() noexcept;

    /** What the core holds. */
    orvik::Context core;

    /** The workspaces made on this context and alive, in the order they were made (each
        registers itself and goes from here when it ends). */
    std::vector<Zelmo*> workspaces;

    /** The workspace the program edits with: the one made last of those alive, or null. */
    Zelmo* workspace() const noexcept       { return workspaces.empty() ? nullptr : workspaces.back(); }

    /** The size the editor's windows are drawn at (WindowSize). */
    struct WindowScale
    {
        float desktopFactor = 1.0f;     ///< the framework's scale the desktop's own gives, found at the start
        int appliedPercent = 100;       ///< the size drawn at now, chosen or the desktop's (100)
    };

    WindowScale window;

    /** The live byte tables of this context's workspaces, as a program starts with them. */
    LiveTables tables = LiveTables::atStart();

private:
    ScopedLiveTables tablesInUse { tables };

    JUCE_DECLARE_NON_COPYABLE (ProgramContext)
};
