#include "ProgramContext.h"

namespace
{
    orvik::InUse<ProgramContext>& inUse()
    {
        static orvik::InUse<ProgramContext> contexts;
        return contexts;
    }
}

ProgramContext::ProgramContext()
{
    inUse().add (*this);
}

ProgramContext::~ProgramContext()
{
    jassert (workspaces.empty());       // a workspace ends before the context it was made on
    inUse().remove (*this);
}

ProgramContext& ProgramContext::current() noexcept
{
    auto* context = inUse().current();
    jassert (context != nullptr);       // the program makes its context before anything else
    return *context;
}

bool ProgramContext::exists() noexcept
{
    return inUse().current() != nullptr;
}
