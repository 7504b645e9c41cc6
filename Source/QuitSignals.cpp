/*
 * Counts quit signals in an atomic number, which a timer on the message thread checks every 100 ms
 * to make the callback outside the signal handler.
 */
#include "QuitSignals.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <csignal>
#endif

namespace
{
    std::atomic<int> quitSignals { 0 };

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    extern "C" void onQuitSignal (int)
    {
        quitSignals.fetch_add (1);
    }

    const int caught[] = { SIGTERM, SIGINT, SIGHUP };

    void catchSignals (bool on)
    {
        for (auto sig : caught)
        {
            struct sigaction action {};
            action.sa_handler = on ? onQuitSignal : SIG_DFL;
            sigemptyset (&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction (sig, &action, nullptr);
        }
    }
   #else
    void catchSignals (bool) {}
   #endif
}

QuitSignals::QuitSignals (std::function<void()> onQuit) : onQuitRequested (std::move (onQuit))
{
    quitSignals = 0;
    catchSignals (true);
    startTimer (100);
}

QuitSignals::~QuitSignals()
{
    stopTimer();
    catchSignals (false);
}

void QuitSignals::timerCallback()
{
    // The exchange reads and clears the count in one step, so a signal arriving meanwhile is kept
    // for the next tick. Several signals within one interval make one call.
    if (quitSignals.exchange (0) > 0 && onQuitRequested != nullptr)
        onQuitRequested();
}
