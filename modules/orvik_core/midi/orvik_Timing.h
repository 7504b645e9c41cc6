#pragma once

namespace orvik
{

/** Asks the system to wake the calling thread from short sleeps on time rather than up to a
    few tenths of a millisecond late; the upgrade protocol's thousands of 1 ms pauses add up. */
void useFineSleepTiming();

} // namespace orvik
