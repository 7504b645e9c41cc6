#pragma once

#include <cerrno>
#include <cstring>

#include <juce_core/juce_core.h>

/** A private X display for the programs under test, away from the low numbers that programs
    without a DISPLAY fall back on. The server says its number once it accepts connections;
    one that finds its number taken (another check's display, or a left-over one) says nothing
    and ends, and another number is tried, so a check never borrows a display that vanishes
    with its owner. */
struct VirtualDisplay
{
    /** A screen of this size; with keepResources, the X resources a client loads (xrdb) stay
        after it goes, as on a desktop, instead of going with the server's reset. */
    explicit VirtualDisplay (const juce::String& screen = "1280x1024x24", bool keepResources = false)
    {
        for (int attempt = 0; attempt < 10 && ! running; ++attempt)
        {
            const auto wanted = 200 + juce::Random::getSystemRandom().nextInt (500);

            // Starting a process can fail for a moment on a loaded machine (the fork of a
            // large sanitized test process); that is worth another try, not a failed check.
            juce::StringArray command { "Xvfb", ":" + juce::String (wanted), "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp" };

            if (keepResources)
                command.add ("-noreset");

            if (! server.start (command, juce::ChildProcess::wantStdOut))
            {
                problem = "Xvfb could not be started: " + juce::String (std::strerror (errno));
                juce::Thread::sleep (500);
                continue;
            }

            juce::String digits;
            char c = 0;

            while (server.readProcessOutput (&c, 1) == 1 && c != '\n')
                digits << c;

            number = wanted;
            running = digits.trim() == juce::String (wanted) && server.isRunning();

            if (! running)
            {
                problem = "Xvfb :" + juce::String (wanted) + " did not come up";
                server.kill();
                juce::Thread::sleep (200);
            }
        }
    }

    ~VirtualDisplay()       { server.kill(); }

    juce::ChildProcess server;
    int number = 0;
    bool running = false;
    juce::String problem;
};
