#pragma once

namespace orvik
{

/** Waits at least the given time and not much more: mostly asleep, the last moment yielding.
    A plain sleep overshoots by a good part of a millisecond, which adds up over the protocols'
    thousands of 1 ms pauses. */
inline void pauseFor (double ms)
{
    useFineSleepTiming();
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    if (ms > 0.2)
        std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) ((ms - 0.08) * 1000.0)));

    while (juce::Time::getMillisecondCounterHiRes() < end)
        std::this_thread::yield();
}

} // namespace orvik
