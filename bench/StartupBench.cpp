// Cold start of the program to its first shown frame, against a minimal window application
// built the same way and measured the same way in the same run; then the cost of a mode
// switch with a control selected.

#include "ContentComponent.h"
#include "support/TestHome.h"
#include "ProgramOnDisplay.h"

#include <algorithm>
#include <cstdio>

#ifndef VASK_APP_PATH
 #error "VASK_APP_PATH and VASK_MINIMAL_APP_PATH must name the programs"
#endif

namespace
{
    /** Milliseconds from starting the program until its window is shown. */
    double timeToWindow (const juce::String& program, const juce::String& title, int display, const juce::File& home)
    {
        juce::ChildProcess p;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        // Stream flags of 0 leave the program's output uncaptured, so there is no pipe that it
        // could fill and block on.
        if (! p.start (bench::onDisplay (program, display, home), 0))
            return -1;

        // Stays -1, the same result as a failed start, when no search finds the window.
        double shown = -1;

        // No sleep is needed between looks: each one runs xdotool to its end, and that duration is
        // the resolution of the figure. The limit is 2000 searches, not a time.
        for (int i = 0; i < 2000 && shown < 0; ++i)
            if (bench::windowsNamed (title, display).isNotEmpty())
                shown = juce::Time::getMillisecondCounterHiRes() - start;

        // The window has to be gone before the next start, or a search for the same title would
        // find it at once.
        p.kill();
        p.waitForProcessToFinish (5000);
        return shown;
    }

    double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        // Seven values give index 3, the true middle; an even count gives the upper of the two
        // middle values.
        return v.empty() ? 0 : v[v.size() / 2];
    }
}

int main()
{
    TestHome home;

    {
        juce::ChildProcess xvfb;
        const int display = 450 + juce::Random::getSystemRandom().nextInt (100);

        if (xvfb.start (juce::StringArray { "Xvfb", ":" + juce::String (display), "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, 0))
        {
            // Starting Xvfb does not wait until it accepts connections; this pause falls outside
            // the timed part.
            juce::Thread::sleep (1000);
            std::vector<double> program, minimal;

            // Taking turns spreads a drift in the machine's load over both programs.
            for (int i = 0; i < 7; ++i)
            {
                minimal.push_back (timeToWindow (VASK_MINIMAL_APP_PATH, "Minimal Window", display, home.getFolder()));
                // The title is a search pattern and has to match the version the window shows;
                // otherwise every run ends as -1.
                program.push_back (timeToWindow (VASK_APP_PATH, "Vask V1.19", display, home.getFolder()));
            }

            const auto p = median (program), m = median (minimal);
            std::printf ("cold start to first shown frame: %.0f ms / minimal window %.0f ms = %.2f (target at most 1.3)\n", p, m, p / m);
            xvfb.kill();
        }
        else
        {
            std::printf ("cold start: Xvfb is not available\n");
        }
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ProgramContext program;
    initValueNameTables();

    {
        Zelmo made (program);
        ContentComponent editor (made);
        auto* workspace = &made;
        auto* control = editor.getPanel().findControl (6);
        // No notification goes out, so the attribute boxes are filled by the explicit call that
        // follows.
        control->setToggleState (true, juce::dontSendNotification);
        editor.updAttrBoxesWith (*control);

        constexpr int runs = 500;
        const auto start = juce::Time::getMillisecondCounterHiRes();

        for (int i = 0; i < runs; ++i)
        {
            // Neighbouring runs always differ in mode: 500 runs make 45 rounds of modes 0 to 10,
            // then 0 to 4.
            workspace->setCtMode (CtMode (i % 11));
            editor.stabilizeControls();
        }

        // Milliseconds times 1000 are microseconds: 250 ms in all would be 500 us a switch.
        const auto each = (juce::Time::getMillisecondCounterHiRes() - start) * 1000.0 / runs;
        std::printf ("mode switch with a control selected (setCtMode, stabilizeControls): %.0f us\n", each);
    }

    return 0;
}
