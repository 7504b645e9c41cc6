#if JUCE_WINDOWS
 #include "orvik_TransferScheduling_windows.h"
#endif

#if JUCE_LINUX
 #include "orvik_RealtimeService.h"
 #include <pthread.h>
 #include <sched.h>
 #include <sys/prctl.h>
 #include <sys/resource.h>
 #include <unistd.h>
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

juce::int64 WaitClock::elapsedMs() noexcept
{
    return Context::current().wait.waitedMs.load (std::memory_order_acquire);
}

void WaitClock::add (int ms) noexcept
{
    if (ms > 0)
        Context::current().wait.waitedMs.fetch_add (ms, std::memory_order_acq_rel);
}

ScopedTransferScheduling::ScopedTransferScheduling()
{
   #if JUCE_LINUX
    sched_param old {};

    if (pthread_getschedparam (pthread_self(), &oldPolicy, &old) != 0)
    {
        refusal = errno;
    }
    else
    {
        oldPriority = old.sched_priority;

        // A low real-time priority, within the user's allowance when not root: above every
        // ordinary program, below the system's own real-time threads and the audio servers.
        priority = juce::jmax (sched_get_priority_min (SCHED_FIFO), 10);
        auto own = priority;
        rlimit allowance {};

        if (geteuid() != 0 && getrlimit (RLIMIT_RTPRIO, &allowance) == 0 && allowance.rlim_cur != RLIM_INFINITY)
            own = juce::jmin (own, (int) allowance.rlim_cur);

        sched_param wanted {};
        wanted.sched_priority = own;
        const auto result = own > 0 ? pthread_setschedparam (pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &wanted) : EPERM;

        if (result == 0)
        {
            policy = SCHED_FIFO;
            priority = own;
        }
        else
        {
            refusal = result;

            // An ordinary desktop user has no allowance of their own; the desktop's service
            // grants the class to such a thread, as it does for audio programs.
            const auto asked = RealtimeService::makeCallingThreadRealtime (priority);
            // Read from the system, as the threads library keeps its own copy of what it last set.
            const auto granted = asked.wasOk() ? sched_getscheduler (0) & ~SCHED_RESET_ON_FORK : -1;

            if ((granted == SCHED_FIFO || granted == SCHED_RR) && sched_getparam (0, &old) == 0)
            {
                policy = granted;
                fromService = true;
                priority = old.sched_priority;
            }
            else
            {
                serviceRefusal = asked.failed() ? asked.getErrorMessage() : juce::String ("it left the thread as it was");
            }
        }
    }
   #elif JUCE_WINDOWS
    policy = WindowsScheduling::enter (priority, refusal, serviceRefusal);
   #else
    refusal = ENOTSUP;
   #endif

    auto& wait = Context::current().wait;
    const std::lock_guard<std::mutex> lock (wait.schedulingLock);
    wait.lastScheduling = describe();
}

ScopedTransferScheduling::~ScopedTransferScheduling()
{
   #if JUCE_LINUX
    if (realTime())
    {
        // The class given back as it was. A thread the service made real-time keeps the
        // reset-on-fork mark, which only a privileged thread may take away.
        sched_param old {};
        old.sched_priority = oldPriority;
        const auto result = pthread_setschedparam (pthread_self(), oldPolicy | (fromService ? SCHED_RESET_ON_FORK : 0), &old);

        if (result != 0)
        {
            auto& wait = Context::current().wait;
            const std::lock_guard<std::mutex> lock (wait.schedulingLock);
            wait.lastScheduling << "; not given back: " << systemErrorText (result);
        }
    }
   #elif JUCE_WINDOWS
    WindowsScheduling::leave (policy, priority);
   #endif
}

juce::String ScopedTransferScheduling::describe() const
{
   #if JUCE_LINUX
    if (realTime())
        return juce::String ("real-time (") + (policy == SCHED_FIFO ? "SCHED_FIFO" : "SCHED_RR") + ", priority "
               + juce::String (priority) + (fromService ? ", from the desktop's real-time service)" : ")");
   #elif JUCE_WINDOWS
    if (realTime())
        return WindowsScheduling::describe (policy, priority);
   #endif

    auto text = "normal (real-time refused: " + systemErrorText (refusal);

    if (serviceRefusal.isNotEmpty())
        text << "; the desktop's real-time service: " << serviceRefusal;

    return text + ")";
}

juce::String ScopedTransferScheduling::lastDescription()
{
    auto& wait = Context::current().wait;
    const std::lock_guard<std::mutex> lock (wait.schedulingLock);
    return wait.lastScheduling;
}

void pauseFor (double ms)
{
    useFineSleepTiming();
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

   #if JUCE_WINDOWS
    // The system's sleeps come in whole timer periods (1 ms at best): the last part is never slept.
    if (ms > WindowsScheduling::spunMs)
        std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) ((ms - WindowsScheduling::spunMs) * 1000.0)));
   #else
    if (ms > 0.2)
        std::this_thread::sleep_for (std::chrono::microseconds ((juce::int64) ((ms - 0.08) * 1000.0)));
   #endif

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
