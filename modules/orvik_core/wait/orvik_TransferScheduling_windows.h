#pragma once

// A paced transfer's scheduling on Windows: the system's finest timer period for as long as
// it runs, and the multimedia class scheduler's "Pro Audio" task for its thread where the
// system has that service (else the time-critical thread priority). Used by orvik_Wait.cpp only.

#include <windows.h>
#include <mmsystem.h>

namespace orvik
{
namespace WindowsScheduling
{
    /** The part of a pause that is waited for without sleeping: a sleep ends at a tick of the
        system's timer, so anything shorter than a period or so would overshoot. */
    inline constexpr double spunMs = 1.5;

    enum Policy { none = 0, multimediaClass = 1, timeCritical = 2 };

    struct ThreadState
    {
        HANDLE task = nullptr;
        int oldPriority = THREAD_PRIORITY_NORMAL;
        UINT period = 0;
    };

    inline thread_local ThreadState state;

    /** The multimedia class scheduler's entry points, where its library is there. */
    struct Avrt
    {
        using Set = HANDLE (WINAPI*) (LPCWSTR, LPDWORD);
        using Revert = BOOL (WINAPI*) (HANDLE);
        using Priority = BOOL (WINAPI*) (HANDLE, int);
        Set set = nullptr;
        Revert revert = nullptr;
        Priority priority = nullptr;

        static const Avrt& get()
        {
            static const Avrt avrt = []
            {
                Avrt a;

                if (auto* library = ::LoadLibraryW (L"avrt.dll"))
                {
                    a.set = (Set) (void*) ::GetProcAddress (library, "AvSetMmThreadCharacteristicsW");
                    a.revert = (Revert) (void*) ::GetProcAddress (library, "AvRevertMmThreadCharacteristics");
                    a.priority = (Priority) (void*) ::GetProcAddress (library, "AvSetMmThreadPriority");
                }

                return a;
            }();
            return avrt;
        }
    };

    /** Takes the timer period and the thread's class; the policy got (none after refusals, with
        the reasons in refusal and serviceRefusal). */
    inline int enter (int& priority, int& refusal, juce::String& serviceRefusal)
    {
        TIMECAPS caps {};
        const auto period = ::timeGetDevCaps (&caps, sizeof (caps)) == MMSYSERR_NOERROR ? juce::jmax (1u, caps.wPeriodMin) : 1u;
        state.period = ::timeBeginPeriod (period) == TIMERR_NOERROR ? period : 0;
        state.oldPriority = ::GetThreadPriority (::GetCurrentThread());

        const auto& avrt = Avrt::get();

        if (avrt.set != nullptr)
        {
            DWORD taskIndex = 0;
            state.task = avrt.set (L"Pro Audio", &taskIndex);

            if (state.task != nullptr)
            {
                if (avrt.priority != nullptr)
                    avrt.priority (state.task, 1 /* AVRT_PRIORITY_HIGH */);

                priority = ::GetThreadPriority (::GetCurrentThread());
                return multimediaClass;
            }

            serviceRefusal = "the multimedia class scheduler: " + juce::String ((int) ::GetLastError());
        }
        else
        {
            serviceRefusal = "no multimedia class scheduler on this system";
        }

        if (::SetThreadPriority (::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL))
        {
            priority = THREAD_PRIORITY_TIME_CRITICAL;
            return timeCritical;
        }

        refusal = EPERM;
        return none;
    }

    /** Gives back what enter took. */
    inline void leave (int policy, int)
    {
        if (policy == multimediaClass && state.task != nullptr && Avrt::get().revert != nullptr)
            Avrt::get().revert (state.task);

        state.task = nullptr;
        ::SetThreadPriority (::GetCurrentThread(), state.oldPriority);

        if (state.period != 0)
            ::timeEndPeriod (state.period);

        state.period = 0;
    }

    inline juce::String describe (int policy, int priority)
    {
        const auto timer = state.period != 0 ? ", timer period " + juce::String (state.period) + " ms" : juce::String (", the timer's default period");

        if (policy == multimediaClass)
            return "real-time (the multimedia class scheduler's \"Pro Audio\" task, thread priority " + juce::String (priority) + timer + ")";

        return "real-time (time-critical thread priority" + timer + ")";
    }
}
} // namespace orvik
