// Writes a 64 KiB image to the simulated keyboard (replying at once) five times and prints, for
// each transfer and as minimum / median / maximum, how close it comes to the protocol's floor,
// how much of the time it spends on the processor, how long a 10 ms timer had to wait meanwhile
// (and in which phase of the transfer), then the peak memory with a 2 MiB image loaded.

#include <orvik_firmware/orvik_firmware.h>

#include <orvik_simulation/orvik_simulation.h>
#include "ProgramContext.h"
#include "support/TestHome.h"
#include "BusyLoad.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#if _WIN32
 #include <windows.h>
 #include <psapi.h>
#else
 #include <sys/resource.h>
#endif

namespace
{
    struct Owner : public orvik::UpgradeProgressListener
    {
        int getUpgradePid() const override                      { return 135; }
        void setPartialProgress2 (int, int, int) override       {}
        void setHeading (const juce::String&) override          {}
    };

    /** A 10 ms timer that remembers its longest wait and what the transfer was doing when
        that wait began and ended. */
    struct GapTimer : public juce::Timer
    {
        explicit GapTimer (const orvik::MidiInputHandler& h) : handler (h) {}

        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto phase = handler.getPhase();

            if (last > 0 && now - last > longestGap)
            {
                longestGap = now - last;
                phaseBefore = lastPhase;
                phaseAfter = phase;
            }

            last = now;
            lastPhase = phase;
        }

        const orvik::MidiInputHandler& handler;
        double last = 0, longestGap = 0;
        orvik::MidiInputHandler::Phase lastPhase {}, phaseBefore {}, phaseAfter {};
    };

    const char* nameOf (orvik::MidiInputHandler::Phase p)
    {
        using P = orvik::MidiInputHandler::Phase;

        switch (p)
        {
            case P::idle:        return "idle";
            case P::frame:       return "frame";
            case P::blockBytes:  return "block bytes";
            case P::blockPoll:   return "block poll";
            case P::secondPoll:  return "second poll stage";
            case P::reset:       return "reset";
        }

        return "?";
    }

    struct Figures
    {
        double ratio, cpu, gap;
        juce::String gapPhase;
    };

    /** Minimum, median and maximum of one figure over the runs. */
    juce::String spread (std::vector<double> values, const char* format)
    {
        std::sort (values.begin(), values.end());
        return juce::String::formatted (format, values.front()) + " / " + juce::String::formatted (format, values[values.size() / 2])
             + " / " + juce::String::formatted (format, values.back());
    }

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
       #if _WIN32
        PROCESS_MEMORY_COUNTERS counters { sizeof (counters) };
        ::GetProcessMemoryInfo (::GetCurrentProcess(), &counters, sizeof (counters));
        return (double) counters.PeakWorkingSetSize / (1024.0 * 1024.0);
       #else
        rusage usage {};
        getrusage (RUSAGE_SELF, &usage);
        return usage.ru_maxrss / 1024.0;
       #endif
    }
}

int main (int argc, char* argv[])
{
    // Busy processes first, before any thread of ours exists.
    const BusyLoad busy (BusyLoad::countIn (argc, argv));
    TestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ProgramContext program;

    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    keyboard.setUpgradeDelayMs (10);
    const orvik::MidiPorts::ScopedService usingService { service };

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
    // Five transfers unless --runs says otherwise (a write without the real-time class beside
    // busy processes takes minutes).
    const int runs = BusyLoad::numberOption (argc, argv, "--runs", 5, 1);

    handler.openProgram (writeImage (home.getFolder(), imageSize));
    std::vector<Figures> figures;

    for (int run = 0; run < runs; ++run)
    {
        keyboard.clearRecords();

        GapTimer timer (handler);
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

        figures.push_back ({ wallMs / floorMs, cpuMs / wallMs, timer.longestGap,
                             juce::String (nameOf (timer.phaseBefore)) + " -> " + nameOf (timer.phaseAfter) });
        std::printf ("transfer %d: %.0f ms / floor %.0f ms = %.3f, processor %.3f, longest timer gap %.1f ms (%s), %s\n",
                     run + 1, wallMs, floorMs, wallMs / floorMs, cpuMs / wallMs, timer.longestGap, figures.back().gapPhase.toRawUTF8(),
                     orvik::ScopedTransferScheduling::lastDescription().toRawUTF8());

        // The keyboard is back in normal mode after each transfer; ask it into upgrade mode again.
        handler.stop();
        {
            auto out = orvik::MidiPorts::openOutputNamed (keyboard.portName());

            if (out != nullptr)
                orvik::sendUpgradeModeRequest (*out, 135);
        }

        for (int i = 0; i < 300 && keyboard.getState() != SimulatedKeyboard::State::upgrade; ++i)
            orvik::sleep_ms (10);

        handler.start ("Orvik firmware upgrade");
    }

    std::vector<double> ratios, cpus, gaps;

    for (const auto& f : figures)
    {
        ratios.push_back (f.ratio);
        cpus.push_back (f.cpu);
        gaps.push_back (f.gap);
    }

    std::printf ("\n%d transfers of 64 KiB beside %d busy processes (scheduling of the transfer: %s), minimum / median / maximum:\n",
                 runs, busy.size(), orvik::ScopedTransferScheduling::lastDescription().toRawUTF8());
    std::printf ("wall time / protocol floor: %s (target: median at most 1.03)\n", spread (ratios, "%.3f").toRawUTF8());
    std::printf ("processor time / wall time: %s (target at most 0.10)\n", spread (cpus, "%.3f").toRawUTF8());
    std::printf ("longest gap between runs of a 10 ms timer: %s ms (target at most 30 ms in every transfer)\n",
                 spread (gaps, "%.1f").toRawUTF8());

    handler.stop();
    handler.openProgram (writeImage (home.getFolder(), orvik::maxFirmwareSize - 1));
    std::printf ("peak resident memory with a 2 MiB image loaded: %.1f MiB\n", peakResidentMiB());

    return 0;
}
