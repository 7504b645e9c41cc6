#pragma once

#include <cerrno>
#include <cstring>

#include <juce_core/juce_core.h>

/** A private X display for the programs under test. */
struct VirtualDisplay
{
    VirtualDisplay()
    {
        for (int attempt = 0; attempt < 5 && ! running; ++attempt)
        {
            number = 200 + juce::Random::getSystemRandom().nextInt (500);

            // A display another check (or a left-over server) holds would look ready at
            // once and vanish with its owner.
            if (juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists()
                || juce::File ("/tmp/.X" + juce::String (number) + "-lock").exists())
                continue;

            // Starting a process can fail for a moment on a loaded machine (the fork of a
            // large sanitized test process); that is worth another try, not a failed check.
            if (! server.start (juce::StringArray { "Xvfb", ":" + juce::String (number), "-screen", "0", "1280x1024x24", "-nolisten", "tcp" }, 0))
            {
                problem = "Xvfb could not be started: " + juce::String (std::strerror (errno));
                juce::Thread::sleep (500);
                continue;
            }

            for (int i = 0; i < 50 && ! running; ++i)
            {
                juce::Thread::sleep (100);
                running = server.isRunning() && juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists();
            }

            if (! running)
            {
                problem = "Xvfb :" + juce::String (number) + " did not come up";
                server.kill();
            }
        }
    }

    ~VirtualDisplay()       { server.kill(); }

    juce::ChildProcess server;
    int number = 0;
    bool running = false;
    juce::String problem;
};
