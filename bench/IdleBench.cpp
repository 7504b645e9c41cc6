// What the editor costs a desktop while nothing happens: the editor's window and a bare window
// of the same framework, shown side by side on one display for the same seconds, measured from
// /proc (processor time, and how often their threads were put on a processor, which for idle
// threads is how often they woke up). Printed for each and as ratios to the bare window:
// minimum, median and maximum over the runs, without a keyboard and with a simulated one.
//
//   vask_idle_bench [--seconds N] [--runs N]

#include <juce_core/juce_core.h>
#include "support/TestHome.h"
#include "ProgramOnDisplay.h"

#include <algorithm>
#include <cstdio>

#ifndef VASK_APP_PATH
 #error "VASK_APP_PATH, VASK_MINIMAL_APP_PATH and VASK_SIMULATOR_PATH must name the programs"
#endif

namespace
{
    struct Usage
    {
        double cpuNs = 0;
        double runs = 0;
    };

    /** Processor time and times put on a processor, summed over the process's threads. */
    Usage usageOf (int pid)
    {
        Usage u;

        for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto fields = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString(), " \n", "");

            if (fields.size() >= 3)
            {
                u.cpuNs += fields[0].getDoubleValue();
                u.runs += fields[2].getDoubleValue();
            }
        }

        return u;
    }

    /** A program shown on the display, its process found by its window's title. */
    struct Shown
    {
        std::unique_ptr<juce::ChildProcess> process;
        int pid = 0;
        Usage before;
    };

    bool start (Shown& shown, const juce::String& program, const juce::String& title, int display, const juce::File& home)
    {
        shown.process = std::make_unique<juce::ChildProcess>();

        if (! shown.process->start (bench::onDisplay (program, display, home), 0))
            return false;

        for (int i = 0; i < 200 && shown.pid == 0; ++i)
        {
            const auto window = bench::windowsNamed (title, display);

            if (window.isNotEmpty())
                shown.pid = bench::outputOf ({ "env", "DISPLAY=:" + juce::String (display), "xdotool", "getwindowpid",
                                               window.upToFirstOccurrenceOf ("\n", false, false) }).getIntValue();
            else
                juce::Thread::sleep (50);
        }

        return shown.pid > 0;
    }

    void stop (Shown& shown)
    {
        if (shown.process != nullptr)
        {
            shown.process->kill();
            shown.process->waitForProcessToFinish (5000);
        }
    }

    void print (const juce::String& what, std::vector<double> values, const char* format)
    {
        std::sort (values.begin(), values.end());

        if (values.empty())
            return;

        std::printf ("  %-60s", what.toRawUTF8());
        std::printf (format, values.front());
        std::printf (" / ");
        std::printf (format, values[values.size() / 2]);
        std::printf (" / ");
        std::printf (format, values.back());
        std::printf ("\n");
    }
}

int main (int argc, char** argv)
{
    int seconds = 10, runs = 5;

    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);

        if (option == "--seconds")     seconds = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
        else if (option == "--runs")   runs = juce::jmax (1, juce::String (argv[i + 1]).getIntValue());
    }

    TestHome home;
    juce::ChildProcess xvfb;
    const int display = 450 + juce::Random::getSystemRandom().nextInt (100);

    if (! xvfb.start (juce::StringArray { "Xvfb", ":" + juce::String (display), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset" }, 0))
    {
        std::printf ("idle: Xvfb is not available\n");
        return 1;
    }

    juce::Thread::sleep (1000);

    // Nobody touches the windows: the pointer rests in the bottom right corner, outside them all.
    // The server keeps it there (-noreset): by default an X server starts afresh when its last
    // client goes, here xdotool itself, and puts the pointer back in the middle of the screen,
    // over the windows, whose tooltips then watch the pointer.
    const auto pointerToCorner = [display]
    {
        bench::outputOf ({ "env", "DISPLAY=:" + juce::String (display), "xdotool", "mousemove", "1919", "1079" });
    };

    pointerToCorner();

    // The editor without a keyboard is the program itself (with the system's MIDI service, or
    // none); with one, the simulator: the editor with a simulated keyboard on its own service.
    struct Program { const char* label; const char* path; const char* title; };
    const Program programs[] = { { "bare window", VASK_MINIMAL_APP_PATH, "^Minimal Window$" },
                                 { "editor, no keyboard", VASK_APP_PATH, "Vask V[0-9.]+$" },
                                 { "editor, simulated keyboard", VASK_SIMULATOR_PATH, "Simulator$" } };
    constexpr int count = (int) std::size (programs);
    std::vector<double> cpu[count], wakeups[count], cpuRatio[count], wakeupRatio[count];
    bool failed = false;

    for (int r = 0; r < runs && ! failed; ++r)
    {
        Shown shown[count];

        for (int i = 0; i < count && ! failed; ++i)
            failed = ! start (shown[i], programs[i].path, programs[i].title, display, home.getFolder());

        if (! failed)
        {
            pointerToCorner();
            juce::Thread::sleep (2000);     // past the start's own work

            for (auto& s : shown)
                s.before = usageOf (s.pid);

            const auto begin = juce::Time::getMillisecondCounterHiRes();
            juce::Thread::sleep (seconds * 1000);
            const auto elapsed = (juce::Time::getMillisecondCounterHiRes() - begin) / 1000.0;

            for (int i = 0; i < count; ++i)
            {
                const auto after = usageOf (shown[i].pid);
                cpu[i].push_back ((after.cpuNs - shown[i].before.cpuNs) / 1e9 / elapsed * 100.0);
                wakeups[i].push_back ((after.runs - shown[i].before.runs) / elapsed);
            }

            for (int i = 1; i < count; ++i)
            {
                cpuRatio[i].push_back (cpu[i].back() / juce::jmax (1e-9, cpu[0].back()));
                wakeupRatio[i].push_back (wakeups[i].back() / juce::jmax (1e-9, wakeups[0].back()));
            }
        }

        for (auto& s : shown)
            stop (s);
    }

    xvfb.kill();

    if (failed)
    {
        std::printf ("idle: a program's window did not appear\n");
        return 1;
    }

    std::printf ("idle, shown side by side for %d s, %d runs (minimum / median / maximum):\n", seconds, runs);

    for (int i = 0; i < count; ++i)
    {
        print (juce::String (programs[i].label) + ", % of one core", cpu[i], "%.2f");
        print (juce::String (programs[i].label) + ", wake-ups a second", wakeups[i], "%.0f");
    }

    for (int i = 1; i < count; ++i)
    {
        print (juce::String (programs[i].label) + " / bare window, processor time", cpuRatio[i], "%.2f");
        print (juce::String (programs[i].label) + " / bare window, wake-ups", wakeupRatio[i], "%.2f");
    }

    std::printf ("targets: processor time at most 1.05, wake-ups at most 1.2 of the bare window's\n");
    return 0;
}
