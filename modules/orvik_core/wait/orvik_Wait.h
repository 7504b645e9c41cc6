#pragma once

namespace orvik
{

// The program's waits, all in one place: the fine sleep timing, the clock of deliberate
// waits, the precise pause, the wait that keeps the message loop running, and the way
// blocking work runs beside it. Every wait is at least as long as asked.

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

/** For as long as it lives, the calling thread runs in the real-time class that audio and
    MIDI programs use on a Linux desktop (SCHED_FIFO at a low priority, within what the
    system allows this user: root, or a real-time allowance such as the audio group's), so
    that its paced pauses end on time when other programs keep every core busy. A user with
    no allowance of their own gets it from the desktop's real-time service where one runs
    (RealtimeService), and the thread gives it back at the end. Where both refuse, the thread
    keeps its scheduling and the transfer its pace as before, only later under load.
    Children started meanwhile do not inherit it. The pauses themselves are the same in every
    case: the thread sleeps, it never spins. */
class ScopedTransferScheduling
{
public:
    ScopedTransferScheduling();
    ~ScopedTransferScheduling();

    bool isRealTime() const noexcept            { return realTime(); }

    /** What the thread got, for a benchmark's report: "real-time (SCHED_FIFO, priority 10)",
        "real-time (SCHED_RR, priority 10, from the desktop's real-time service)" or "normal
        (real-time refused: operation not permitted; the desktop's real-time service: ...)". */
    juce::String describe() const;

    /** describe() of the most recent one, on any thread. */
    static juce::String lastDescription();

private:
    bool realTime() const noexcept              { return policy != 0; }

    int policy = 0;                 // the real-time class the thread runs in meanwhile, or 0
    bool fromService = false;
    int oldPolicy = 0, oldPriority = 0, refusal = 0, priority = 0;
    juce::String serviceRefusal;

    JUCE_DECLARE_NON_COPYABLE (ScopedTransferScheduling)
};

/** Waits at least the given time and not much more: mostly asleep, the last moment yielding.
    A plain sleep overshoots by a good part of a millisecond, which adds up over the protocols'
    thousands of 1 ms pauses. */
void pauseFor (double ms);

/** The protocols' wait, counted on the WaitClock: on the message thread it runs the message
    loop for the given time (at least one pass), so screens repaint, timers fire and input
    arrives while it waits; elsewhere it is a precise pause. */
void sleep_ms (int ms);

/** Runs blocking work (the network, the boot-loader tool, the paced firmware transfer) on a
    thread of its own while this thread runs the message loop, resting between events, so the
    window keeps repainting however long the work takes; returns the work's result. Off the
    message thread the work simply runs here. When the program starts to quit meanwhile,
    onQuit is called once (to cut the work short) and the work is waited for. */
juce::Result whileMessageLoopRuns (std::function<juce::Result()> work, std::function<void()> onQuit = {});

} // namespace orvik
