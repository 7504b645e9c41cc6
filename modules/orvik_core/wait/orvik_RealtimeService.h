#pragma once

namespace orvik
{

/**
    The desktop's real-time service on the system bus (org.freedesktop.RealtimeKit1), through
    which audio and MIDI programs of an ordinary user get the real-time class for a thread of
    their own that the system would not let them take themselves.
*/
struct RealtimeService
{
    /** Asks the service to put the calling thread into the real-time class at the wanted
        priority, or at the highest the service allows when that is lower. The service grants
        only to a process that has limited its real-time processor time (RLIMIT_RTTIME) to what
        it accepts, so that limit is lowered to it first; it stays lowered, as a process may not
        raise it again, and binds only threads in a real-time class.
        Returns ok once the service has answered that it did, or fails with the reason: no
        bus, no service, the service's refusal. Waits at most timeoutMs for each answer; a service that did not
        answer in time is not asked again by this process. The connection to the bus is kept
        for the next request. */
    static juce::Result makeCallingThreadRealtime (int wantedPriority);

    static constexpr int timeoutMs = 1500;
};

} // namespace orvik
