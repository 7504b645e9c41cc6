/*
 * Turns three termination signals into a call of the given function on the message thread. The
 * handler only counts the signal and, where there is a pipe, wakes the loop; the counter is then
 * taken and the function called outside the handler. The counter and the pipe are shared by the
 * whole file, so the code relies on one object living at a time.
 */
#include "QuitSignals.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace
{
    std::atomic<int> quitSignals { 0 };

   #if JUCE_LINUX || JUCE_BSD
    // The handler's way to the message loop: written by the handler, read on the message thread.
    int wakeFds[2] = { -1, -1 };
   #endif

   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    extern "C" void onQuitSignal (int)
    {
        quitSignals.fetch_add (1);

       #if JUCE_LINUX || JUCE_BSD
        // write may change errno, and the interrupted code may be about to read it.
        const auto savedErrno = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = write (wakeFds[1], &byte, 1);   // a full pipe already wakes the loop
        errno = savedErrno;
       #endif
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

   #if JUCE_LINUX || JUCE_BSD
    if (pipe2 (wakeFds, O_CLOEXEC | O_NONBLOCK) == 0)
    {
        juce::LinuxEventLoop::registerFdCallback (wakeFds[0], [this] (int) { takeSignals(); });
    }
    else
    {
        wakeFds[0] = wakeFds[1] = -1;
        startTimer (100);
    }
   #else
    startTimer (100);
   #endif

    // The signals are caught last, once the pipe or timer is ready to pass them on. The destructor
    // goes the other way and restores the default action before closing the pipe.
    catchSignals (true);
}

QuitSignals::~QuitSignals()
{
    catchSignals (false);
    stopTimer();

   #if JUCE_LINUX || JUCE_BSD
    if (wakeFds[0] >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (wakeFds[0]);
        close (wakeFds[0]);
        close (wakeFds[1]);
        wakeFds[0] = wakeFds[1] = -1;
    }
   #endif
}

void QuitSignals::takeSignals()
{
   #if JUCE_LINUX || JUCE_BSD
    char bytes[64];

    // Empties the pipe, or the loop would be woken again at once. The read end does not block, so
    // the loop ends when nothing is left.
    while (read (wakeFds[0], bytes, sizeof (bytes)) > 0) {}
   #endif

    timerCallback();
}

void QuitSignals::timerCallback()
{
    // The exchange takes the whole count, so three signals arriving together make one call.
    if (quitSignals.exchange (0) > 0 && onQuitRequested != nullptr)
        onQuitRequested();
}
