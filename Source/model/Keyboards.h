#pragma once

#include "tonsel.h"

/** A keyboard model's product by its short name ("3S" is 133, letter case aside, as --model
    and --simulate take it); 0 for any other text. */
int pidOfModel (const juce::String& model);

/** Which output ports the editor offers. */
struct DeviceSelectHelper
{
    /** A Tonvela S port ("S VST" or "S (HK III)") or a generic maker MIDI port; case ignored. */
    static bool validDeviceName (const juce::String& name);

    /** The offered output names, once each, in the service's order. */
    static juce::StringArray getDeviceNames();

    /** The offered outputs of the models this editor configures, in the service's order. */
    static juce::StringArray getKeyboardNames();
};

/** True for the models this editor configures (orvik::KeyboardModels). */
struct IsPidInRange
{
    bool operator() (int pid) const noexcept     { return orvik::KeyboardModels::withPid (pid) != nullptr; }
};

/** The model index (0 for the first model in the list) of a product; 0 for any other product. */
struct PidConv2Isel
{
    int operator() (int pid) const noexcept      { return juce::jmax (0, orvik::KeyboardModels::indexOf (pid)); }
};

/** The first offered port whose product passes the test; empty when none does. */
struct GetFirstDevnamByPidRange
{
    juce::String operator() (const IsPidInRange& test) const;
};

inline constexpr IsPidInRange isPidInRange {};
inline constexpr PidConv2Isel pid_conv2_isel {};
inline constexpr GetFirstDevnamByPidRange getFirstDevnamByPidRange {};

/** The models' names, by model index: arrSerie[i], arrSerie.size(). */
struct ModelNames
{
    const char* operator[] (int index) const     { return orvik::KeyboardModels::all()[(size_t) index].displayName; }
    int size() const                            { return (int) orvik::KeyboardModels::all().size(); }
};

inline constexpr ModelNames arrSerie {};
