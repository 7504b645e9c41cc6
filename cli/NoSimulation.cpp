// The shipped tool: no simulated keyboard, nothing of the simulation linked in.

#include "CliCommon.h"

namespace cli
{

std::unique_ptr<Simulation> makeSimulation (int, bool)     { return nullptr; }

bool canSimulate()      { return false; }

} // namespace cli
