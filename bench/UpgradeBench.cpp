// Writes a 64 KiB image to the simulated keyboard (replying at once) and prints how close the
// transfer comes to the protocol's floor, how much of the time it spends on the processor,
// how long a 10 ms timer had to wait meanwhile, and the peak memory with a 2 MiB image loaded.

#include <orvik_firmware/orvik_firmware.h>

#include "support/SimulatedKeyboard.h"
#include "support/TestHome.h"

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace
{
    struct Owner : public orvik::UpgradeProgressListener
    {
        int getUpgradePid() const override                      { return 135; }
        void setPartialProgress2 (int, int, int) override       {}
        void setHeading (const juce::String&) override          {}
    };

    struct GapTimer : public juce::Timer
    {
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();

            if (last > 0)
                longestGap = juce::jmax (longestGap, now - last);

            last = now;
        }

        double last = 0, longestGap = 0;
    };

    juce::File writeImage (const juce::File& folder, size_t size)
    {
        juce::MemoryBlock data (size);

        for (size_t i = 0; i < size; ++i)
            data[i] = (char) (i * 17);

        auto f = folder.getChildFile ("image" + juce::String ((int) size) + ".bin");
        f.replaceWithData (data.getData(), data.getSize());
        return f;
    }

    double peakResidentMiB()
    {
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return usage.ru_maxrss / 1024.0;
    }
}

int main()
{
    TestHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (10);
    orvik::MidiPorts::installForTesting (&service);

    {
        auto out = orvik::MidiPorts::openOutputNamed (keyboard.portName());
        orvik::sendUpgradeModeRequest (*out, 135);
    }

    for (int i = 0; i < 300 && keyboard.getState() != SimulatedKeyboard::State::upgrade; ++i)
        orvik::sleep_ms (10);

    Owner owner;
    orvik::MidiInputHandler handler (owner);
    handler.start ("Orvik firmware upgrade");

    if (! handler.isOpen())
    {
        std::printf ("the keyboard did not enter upgrade mode\n");
        return 1;
    }

    constexpr size_t imageSize = 64 * 1024;
    handler.openProgram (writeImage (home.getFolder(), imageSize));
    keyboard.clearRecords();

    GapTimer timer;
    timer.startTimer (10);

    const auto cpuStart = std::clock();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto result = handler.sendProgram();
    const auto wallMs = juce::Time::getMillisecondCounterHiRes() - start;
    const auto cpuMs = 1000.0 * (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;
    timer.stopTimer();

    if (result.failed() || keyboard.getImage().size() != imageSize)
    {
        std::printf ("transfer failed: %s\n", result.getErrorMessage().toRawUTF8());
        return 1;
    }

    // The floor: a 1 ms pause after every second message, and one 33 ms poll per awaited reply.
    const auto messages = (double) keyboard.getArrivals().size();
    const auto replies = 3.0 + (double) (imageSize / 512);
    const auto floorMs = std::floor (messages / 2.0) * 1.0 + replies * 33.0;

    std::printf ("firmware transfer of 64 KiB: %.0f ms / protocol floor %.0f ms = %.3f (target at most 1.05)\n",
                 wallMs, floorMs, wallMs / floorMs);
    std::printf ("processor time / wall time: %.3f (target at most 0.15)\n", cpuMs / wallMs);
    std::printf ("longest gap between runs of a 10 ms timer: %.1f ms (target at most 50 ms)\n", timer.longestGap);

    handler.stop();
    handler.openProgram (writeImage (home.getFolder(), orvik::maxFirmwareSize - 1));
    std::printf ("peak resident memory with a 2 MiB image loaded: %.1f MiB\n", peakResidentMiB());

    orvik::MidiPorts::installForTesting (nullptr);
    return 0;
}
