#pragma once

// Starting the programs the window benchmarks compare, on a display of their own, and asking
// the display about their windows.

#include <juce_core/juce_core.h>

namespace bench
{
    /** What a short command prints, trimmed; empty when it does not start. */
    inline juce::String outputOf (const juce::StringArray& command)
    {
        juce::ChildProcess p;

        if (! p.start (command))
            return {};

        auto out = p.readAllProcessOutput();
        p.waitForProcessToFinish (5000);
        return out.trim();
    }

    /** The command line that starts a program on the display, with its settings and caches
        in home. */
    inline juce::StringArray onDisplay (const juce::String& program, int display, const juce::File& home)
    {
        return { "env", "DISPLAY=:" + juce::String (display), "HOME=" + home.getFullPathName(),
                 "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName(),
                 "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName(),
                 "XDG_RUNTIME_DIR=" + home.getFullPathName(), program };
    }

    /** The windows shown on the display whose titles match the pattern, one a line. */
    inline juce::String windowsNamed (const juce::String& titlePattern, int display)
    {
        return outputOf ({ "env", "DISPLAY=:" + juce::String (display), "xdotool", "search", "--onlyvisible", "--name", titlePattern });
    }
}
