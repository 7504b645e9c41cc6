#pragma once

// Time in tests. Tests assert order, outcome, bytes and minimum waits exactly; a time bound
// only catches a hang or a wait of the wrong length, so it is several times what is expected
// and grows further in the checked builds, which run several times slower. Smoothness of the
// message loop is the benchmarks' business: a test only asks that it never froze.

#ifndef VASK_TEST_SLOWDOWN
 #define VASK_TEST_SLOWDOWN 1
#endif

namespace testing_time
{
    /** How many times slower this build runs than the plain one, at most. */
    constexpr double slowdown = VASK_TEST_SLOWDOWN;

    /** The longest a step expected to take expectedMs may take before it counts as hung or
        as waiting far too long. */
    inline double hangBoundMs (double expectedMs)      { return (3.0 * expectedMs + 3000.0) * slowdown; }

    /** A gap between two runs of a 10 ms timer this long means the window froze. */
    constexpr double freezeMs = 2000.0 * slowdown;

    /** How long to wait for something that normally happens at once (a reply, a port, a window). */
    constexpr int generousWaitMs = (int) (10000 * slowdown);
}
