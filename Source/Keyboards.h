#pragma once

#include "tonsel.h"

/** Which output ports the editor offers. */
struct DeviceSelectHelper
{
    /** A Tonvela S port ("S VST" or "S (HK III)") or a generic maker MIDI port; case ignored. */
    static bool validDeviceName (const juce::String& name);

    /** The offered output names, once each, in the service's order. */
    static juce::StringArray getDeviceNames();

    /** The offered outputs of the five models this editor configures, in the service's order. */
    static juce::StringArray getKeyboardNames();
};

/** True for the five models this editor configures. */
struct IsPidInRange
{
    bool operator() (int pid) const noexcept     { return pid >= 133 && pid <= 137; }
};

/** The model index 0 to 4 of a product; 0 for any other product. */
struct PidConv2Isel
{
    int operator() (int pid) const noexcept      { return IsPidInRange() (pid) ? pid - 133 : 0; }
};

/** The first offered port whose product passes the test; empty when none does. */
struct GetFirstDevnamByPidRange
{
    juce::String operator() (const IsPidInRange& test) const;
};

inline constexpr IsPidInRange isPidInRange {};
inline constexpr PidConv2Isel pid_conv2_isel {};
inline constexpr GetFirstDevnamByPidRange getFirstDevnamByPidRange {};

/** The five models, by model index. */
extern const char* const arrSerie[5];
