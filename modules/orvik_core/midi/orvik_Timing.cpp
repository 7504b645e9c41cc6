/*
 * Reduces the calling thread's timer slack on Linux, and sums the lengths of deliberate waits in
 * one atomic counter.
 */
#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

namespace orvik
{

void useFineSleepTiming()
{
   #if JUCE_LINUX
    // Timer slack belongs to a thread, so each thread asks once.
    thread_local bool done = false;

    if (! done)
    {
        prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        done = true;
    }
   #endif
}

} // namespace orvik

namespace orvik
{

namespace
{
    std::atomic<juce::int64> waitedMs { 0 };
}

juce::int64 WaitClock::elapsedMs() noexcept
{
    return waitedMs.load (std::memory_order_acquire);
}

void WaitClock::add (int ms) noexcept
{
    if (ms > 0)
        waitedMs.fetch_add (ms, std::memory_order_acq_rel);
}

} // namespace orvik
