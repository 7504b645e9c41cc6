// Sends the factory mapping to the simulated keyboard 50 times and prints how close the
// transfer comes to its pacing floor, and the shortest pause the keyboard saw.

#include "tonsel.h"
#include <orvik_simulation/orvik_simulation.h>
#include "support/TestHome.h"
#include "BusyLoad.h"

#include <algorithm>
#include <cstdio>

int main (int argc, char* argv[])
{
    // Busy processes first, before any thread of ours exists.
    const BusyLoad busy (BusyLoad::countIn (argc, argv));
    TestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ProgramContext program;

    orvik::VirtualMidiService service;
    SimulatedKeyboard keyboard (service, 135);
    const orvik::MidiPorts::ScopedService usingService { service };

    constexpr int runs = 50;
    constexpr double floorMs = 2.0 + 72.0 * 1.0;   // after the start message, and after 72 pairs

    std::vector<double> times;
    double shortestPause = 1.0e9;
    int realTimeRuns = 0;

    {
        Zelmo workspace;
        workspace.setCurrentOutputDevice (keyboard.portName());

        for (int run = 0; run < runs; ++run)
        {
            keyboard.clearRecords();
            const auto start = juce::Time::getMillisecondCounterHiRes();
            const auto result = workspace.sendCurrentMapping();
            times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
            realTimeRuns += orvik::ScopedTransferScheduling::lastDescription().startsWith ("real-time") ? 1 : 0;

            if (result.failed())
            {
                std::printf ("transfer failed: %s\n", result.getErrorMessage().toRawUTF8());
                return 1;
            }

            const auto a = keyboard.getArrivals();

            if (a.size() != 146)
            {
                std::printf ("the keyboard received %d messages, not 146\n", (int) a.size());
                return 1;
            }

            // pauses follow every second counted message: notes 2, 4, ... 142 and the end message
            for (size_t n = 1; n < 142; n += 2)
                shortestPause = std::min (shortestPause, a[2 + n + 1].timeMs - a[2 + n].timeMs);
        }
    }


    std::sort (times.begin(), times.end());
    const auto median = (times[runs / 2 - 1] + times[runs / 2]) / 2.0;

    std::printf ("busy processes beside it: %d; transfers in the real-time class: %d of %d; scheduling of the last: %s\n",
                 busy.size(), realTimeRuns, runs, orvik::ScopedTransferScheduling::lastDescription().toRawUTF8());
    std::printf ("mapping transfer: median %.2f ms over %d runs / pacing floor %.0f ms = %.3f (target at most 1.03)\n",
                 median, runs, floorMs, median / floorMs);
    std::printf ("shortest pause after a paced pair: %.3f ms (target at least 1 ms)\n", shortestPause);
    return 0;
}
