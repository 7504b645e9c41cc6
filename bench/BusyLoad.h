#pragma once

// Other programs keeping the processors busy beside a benchmark (--busy N): N processes of
// the benchmark's own that only spin, so a figure under load is one command away. Being
// other processes, their processor time never counts as the benchmark's.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class BusyLoad
{
public:
    /** The N of "NAME N" among a benchmark's arguments, at least `least`; otherwise when it is
        not given. */
    static int numberOption (int argc, char* argv[], const char* name, int otherwise, int least)
    {
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp (argv[i], name) == 0)
                return std::max (least, std::atoi (argv[i + 1]));

        return otherwise;
    }

    /** The N of "--busy N" among the arguments; 0 when it is not given. */
    static int countIn (int argc, char* argv[])     { return numberOption (argc, argv, "--busy", 0, 0); }

    explicit BusyLoad (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto child = fork();

            if (child == 0)
            {
                volatile unsigned long spins = 0;

                for (;;)
                    spins = spins + 1;
            }

            if (child > 0)
                children.push_back (child);
        }
    }

    ~BusyLoad()
    {
        for (const auto child : children)
        {
            kill (child, SIGKILL);
            waitpid (child, nullptr, 0);
        }
    }

    int size() const    { return (int) children.size(); }

private:
    std::vector<pid_t> children;
};
