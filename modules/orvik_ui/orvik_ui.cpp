#ifdef ORVIK_UI_H_INCLUDED
 /* The module's units are compiled through this file alone: add it to a build on its own,
    never include it after the module's header. */
 #error "Incorrect use of the module's unity file"
#endif

#include "orvik_ui.h"

// Every unit of the module is compiled through this file.
#include "look/orvik_Look.cpp"
#include "dialogs/orvik_KeyboardUse.cpp"
#include "dialogs/orvik_WindowDialogs.cpp"
#include "dialogs/orvik_ChooserComponent.cpp"
#include "dialogs/orvik_HoverTooltips.cpp"
#include "upgrader/orvik_FirmwareUpgradeComponent.cpp"
#include "upgrader/orvik_FirmwareUpgrade.cpp"
