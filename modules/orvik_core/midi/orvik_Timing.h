#pragma once

namespace orvik
{

/** Asks the system to wake the calling thread from short sleeps on time rather than up to a
    few tenths of a millisecond late; the upgrade protocol's thousands of 1 ms pauses add up. */
void useFineSleepTiming();

/**
    The time the program has spent in its deliberate waits, counted by their lengths as asked
    for, not by the wall clock: a 33 ms poll adds 33 ms however long the machine took over it.

    The protocols' time-outs are counts of such waits, so a peer that wants to answer "after
    the first reply wait has run out" places its answer by this clock, and the answer falls at
    the same point of the program's waits on a fast machine, a slow one and a checked build.
*/
struct WaitClock
{
    /** Everything waited so far, in milliseconds. */
    static juce::int64 elapsedMs() noexcept;

    /** Called by the program's waits once they are over. */
    static void add (int ms) noexcept;
};

} // namespace orvik
