#include "orvik_firmware.h"

// Every unit of the module is compiled through this file.
