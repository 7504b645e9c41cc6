#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

namespace juce
{
    // The framework's own single step of its message loop: waits for the next event and
    // dispatches it. Its loops use it the same way; it is not in the public headers.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace orvik
{

void useFineSleepTiming()
{
   #if JUCE_LINUX
    thread_local bool done = false;

    if (! done)
    {
        prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        done = true;
    }
   #endif
}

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

void pauseFor (double ms)
{
    useFineSleepTiming();
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    if (ms > 0.2)
        std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) ((ms - 0.08) * 1000.0)));

    while (juce::Time::getMillisecondCounterHiRes() < end)
        std::this_thread::yield();
}

void sleep_ms (int ms)
{
    // Counted once the wait is over, so a peer placing its answer by the program's waits
    // never sees a wait that has not yet happened.
    struct Counted { int ms; ~Counted() { WaitClock::add (ms); } } counted { ms };
    useFineSleepTiming();

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + juce::jmax (0, ms);

    if (mm == nullptr || ! mm->isThisTheMessageThread())
    {
        pauseFor ((double) juce::jmax (0, ms));
        return;
    }

    for (;;)
    {
        auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();

        if (mm->hasStopMessageBeenSent())
        {
            // The loop no longer runs once the application quits; just let the time pass.
            if (remaining > 0)
                juce::Thread::sleep ((int) std::ceil (remaining));

            return;
        }

        if (remaining > 100.0)
        {
            mm->runDispatchLoopUntil (100);
            continue;
        }

        // One pass over everything pending. The queued no-op keeps the pass from resting a
        // whole millisecond of its own when nothing else is waiting.
        juce::MessageManager::callAsync ([] {});
        mm->runDispatchLoopUntil (0);

        remaining = deadline - juce::Time::getMillisecondCounterHiRes();

        if (remaining <= 0)
            return;

        pauseFor (juce::jmin (remaining, 1.0));
    }
}

juce::Result whileMessageLoopRuns (std::function<juce::Result()> work, std::function<void()> onQuit)
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr || ! mm->isThisTheMessageThread())
        return work();

    struct Shared
    {
        std::atomic<bool> finished { false };
        juce::Result result { juce::Result::ok() };
    };

    auto shared = std::make_shared<Shared>();
    std::thread worker ([shared, &work]
    {
        shared->result = work();
        shared->finished = true;

        // Wakes the loop below, which rests until something arrives.
        juce::MessageManager::callAsync ([] {});
    });

    // The loop rests between events instead of waking every millisecond, so timers, repaints
    // and input are dispatched as they arrive however busy the work is.
    while (! shared->finished)
    {
        if (mm->hasStopMessageBeenSent())
        {
            if (onQuit != nullptr)
                std::exchange (onQuit, nullptr)();

            // The loop no longer runs once the application quits; the work is let finish.
            break;
        }

        juce::dispatchNextMessageOnSystemQueue (false);
    }

    worker.join();
    return shared->result;
}

} // namespace orvik
