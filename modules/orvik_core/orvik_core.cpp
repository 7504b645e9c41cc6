#include "orvik_core.h"

// Every unit of the module is compiled through this file.
