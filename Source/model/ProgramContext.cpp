#include "ProgramContext.h"

namespace
{
    /** The program context in use: the one made last of those alive (each keeps the one before). */
    std::atomic<ProgramContext*> inUse { nullptr };
}

ProgramContext::ProgramContext()
    : previous (inUse.exchange (this))
{
}

ProgramContext::~ProgramContext()
{
    jassert (inUse.load() == this);     // contexts end in the reverse order of their making
    jassert (workspaces.empty());       // a workspace ends before the context it was made on
    inUse.store (previous);
}

ProgramContext& ProgramContext::current() noexcept
{
    auto* context = inUse.load();
    jassert (context != nullptr);       // the program makes its context before anything else
    return *context;
}

bool ProgramContext::exists() noexcept
{
    return inUse.load() != nullptr;
}
