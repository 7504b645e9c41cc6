// The editor follows a keyboard whose modulation wheel is swept: 1,000 messages in one burst,
// five times. Prints for each burst the longest gap between runs of a 10 ms timer while the
// editor takes them (target under 50 ms) and the control it ends on (the wheel, 35).

#include "ContentComponent.h"
#include "support/TestHome.h"

#include <orvik_simulation/orvik_simulation.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
    // Keeps the longest time between two timer callbacks in a row. JUCE runs them on the message
    // thread, so any work that holds that thread lengthens the gap.
    struct GapTimer : public juce::Timer
    {
        void timerCallback() override
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();

            // Zero means no callback since restart(), so the first one only sets the starting
            // point.
            if (last > 0.0)
                longestGap = std::max (longestGap, now - last);

            last = now;
        }

        void restart()      { last = 0.0; longestGap = 0.0; }

        double last = 0.0, longestGap = 0.0;
    };
}

int main()
{
    TestHome home;
    juce::ScopedJuceInitialiser_GUI juce;
    ProgramContext program;
    initValueNameTables();

    int result = 0;

    {
        orvik::VirtualMidiService service;
        const orvik::MidiPorts::ScopedService usingService { service };
        SimulatedKeyboard keyboard (service, 135);
        Zelmo workspace (program);
        ContentComponent editor (workspace);
        GapTimer timer;
        timer.startTimer (10);

        std::vector<double> gaps;
        auto* mm = juce::MessageManager::getInstance();

        for (int run = 0; run < 5; ++run)
        {
            editor.getPanel().findControl (1)->triggerClick();
            mm->runDispatchLoopUntil (200);
            timer.restart();

            std::thread sweep ([&keyboard]
            {
                for (int i = 0; i < 1000; ++i)
                    keyboard.play (35, i % 128);
            });

            mm->runDispatchLoopUntil (1000);
            sweep.join();
            mm->runDispatchLoopUntil (50);

            auto* selected = editor.findSelectedControl();
            const auto id = selected != nullptr ? selected->getCid() : 0;
            gaps.push_back (timer.longestGap);
            std::printf ("burst %d: longest timer gap %.1f ms, selected control %d\n", run + 1, timer.longestGap, id);

            if (id != 35)
                result = 1;
        }

        std::sort (gaps.begin(), gaps.end());
        std::printf ("longest gap between runs of a 10 ms timer: %.1f / %.1f / %.1f ms (minimum / median / maximum; target under 50 ms)\n",
                     gaps.front(), gaps[gaps.size() / 2], gaps.back());
    }

    return result;
}
