#pragma once

namespace orvik
{

/** Product identifiers as passed between modules. The registry's Product type
    is built on the same numbers; 2000 stands for a product nobody knows. */
enum PID_S
{
    PID_TONVELA_S        = 110,   // shared upgrade-request PID of the S models without Harmek III
    PID_TONVELA_3S       = 111,
    PID_TONVELA_4S       = 112,
    PID_TONVELA_5S       = 113,
    PID_TONVELA_6S       = 114,
    PID_TONVELA_8S       = 126,

    PID_TONVELA_3S_HK3   = 133,
    PID_TONVELA_4S_HK3   = 134,
    PID_TONVELA_5S_HK3   = 135,
    PID_TONVELA_6S_HK3   = 136,
    PID_TONVELA_8S_HK3   = 137,

    PID_UNKNOWN          = 2000
};

} // namespace orvik
