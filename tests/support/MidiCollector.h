#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <mutex>
#include <thread>
#include <vector>

/** An input callback that keeps what it is given and on which thread. */
class MidiCollector : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& m) override
    {
        std::lock_guard<std::mutex> guard (lock);
        messages.push_back (m);
        threads.push_back (std::this_thread::get_id());
    }

    std::vector<juce::MidiMessage> getMessages() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return messages;
    }

    std::vector<std::thread::id> getThreads() const
    {
        std::lock_guard<std::mutex> guard (lock);
        return threads;
    }

    /** Waits until at least n messages have come, or the time is up. */
    bool waitFor (size_t n, int timeoutMs = 3000) const
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (juce::Time::getMillisecondCounter() < end)
        {
            {
                std::lock_guard<std::mutex> guard (lock);

                if (messages.size() >= n)
                    return true;
            }

            juce::Thread::sleep (2);
        }

        return false;
    }

private:
    mutable std::mutex lock;
    std::vector<juce::MidiMessage> messages;
    std::vector<std::thread::id> threads;
};

/** Runs the check every few milliseconds until it holds or the time is up. */
template <typename Check>
bool eventually (Check check, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (juce::Time::getMillisecondCounter() < end)
    {
        if (check())
            return true;

        juce::Thread::sleep (2);
    }

    return check();
}
