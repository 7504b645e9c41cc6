#pragma once

namespace orvik
{

/** Actions run one after another on a thread of its own, each once its due time has come;
    actions due at the same time run in the order they were given. What a peer of the virtual
    service or a transport "does later" goes through one. The thread ends with the queue (or at
    stop()), after the action under way; actions not yet due then never run. */
class TimedQueue
{
public:
    TimedQueue() : thread ([this] { run(); }) {}
    ~TimedQueue()                                   { stop(); }

    /** The clock the due times are read on, in milliseconds. */
    static double now()                             { return juce::Time::getMillisecondCounterHiRes(); }

    /** Runs the action once delayMs have passed (at once for none). */
    void post (std::function<void()> action, double delayMs)
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            tasks.push_back ({ now() + juce::jmax (0.0, delayMs), nextSequence++, std::move (action) });
            std::push_heap (tasks.begin(), tasks.end(), std::greater<Task>());
        }

        wake.notify_all();
    }

    /** Whether nothing runs now and nothing is due by the given time. */
    bool idleUntil (double time) const
    {
        std::lock_guard<std::mutex> guard (lock);
        return running == 0 && (tasks.empty() || tasks.front().due > time);
    }

    /** Ends the thread after the action under way; nothing runs after this returns. */
    void stop()
    {
        {
            std::lock_guard<std::mutex> guard (lock);
            quitting = true;
        }

        wake.notify_all();

        if (thread.joinable())
            thread.join();
    }

private:
    struct Task
    {
        double due;
        juce::uint64 sequence;
        std::function<void()> action;

        bool operator> (const Task& other) const
        {
            return due != other.due ? due > other.due : sequence > other.sequence;
        }
    };

    void run()
    {
        std::unique_lock<std::mutex> guard (lock);

        while (! quitting)
        {
            if (tasks.empty())
            {
                wake.wait (guard);
                continue;
            }

            const auto waitMs = tasks.front().due - now();

            if (waitMs > 0)
            {
                wake.wait_for (guard, std::chrono::microseconds ((juce::int64) (waitMs * 1000.0)));
                continue;
            }

            std::pop_heap (tasks.begin(), tasks.end(), std::greater<Task>());
            auto task = std::move (tasks.back());
            tasks.pop_back();
            ++running;

            guard.unlock();
            task.action();
            guard.lock();
            --running;
        }
    }

    mutable std::mutex lock;
    std::condition_variable wake;
    std::vector<Task> tasks;
    juce::uint64 nextSequence = 0;
    int running = 0;
    bool quitting = false;
    std::thread thread;     // last: it starts once everything above is made

    JUCE_DECLARE_NON_COPYABLE (TimedQueue)
};

} // namespace orvik
