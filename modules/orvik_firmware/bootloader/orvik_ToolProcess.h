#pragma once

namespace orvik
{

/** Runs a program from an argument list, without a shell, and collects its standard output. */
struct ToolProcess
{
    struct Outcome
    {
        bool started = false;
        bool timedOut = false;          // ended by us after the time allowed
        bool killedBySignal = false;
        int exitCode = -1;
        std::string output;
    };

    /** arguments[0] is the program; a relative path is taken from the working directory.
        A program still running after timeoutMs is ended together with everything it started. */
    static Outcome run (const juce::StringArray& arguments, int timeoutMs);

    /** Ends every tool running now, with whatever it started, as a time-out would: for a
        program that is quitting. */
    static void endAllRunning();
};

} // namespace orvik
