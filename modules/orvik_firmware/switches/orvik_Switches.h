#pragma once

// The upgrader's process-wide switches: names of the one UpgraderState's members. They outlive
// any one wizard: a second wizard in the same run starts with what the first one left.

/** Automatic mode: each step that succeeds starts the next. */
extern bool& bAuto;

/** Serial mode: in automatic mode, start over after each upgrade. */
extern bool& bSerial;

/** The firmware-version chooser waits for the user even in automatic mode. */
extern bool& g_manualSelectQ;

namespace orvik
{
    /** Test mode: generic maker ports count as upgrade candidates. */
    extern bool& bTest_fwug;

    /** The current product is written by the boot-loader host tool. */
    extern bool& blhostQ;

    /** The user asked to stop (Escape). */
    extern bool& bEsc;
}
