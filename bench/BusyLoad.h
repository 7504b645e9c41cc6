#pragma once

// Other programs keeping the processors busy beside a benchmark (--busy N): N processes of
// the benchmark's own that only spin, so a figure under load is one command away. Being
// other processes, their processor time never counts as the benchmark's.

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <vector>

#if _WIN32
 #include <windows.h>
#else
 #include <sys/wait.h>
 #include <unistd.h>
#endif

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

   #if ! _WIN32
    /** The N of "--busy N" among the arguments; 0 when it is not given. */
    static int countIn (int argc, char* argv[])     { return numberOption (argc, argv, "--busy", 0, 0); }
   #endif

   #if _WIN32
    // Windows has no fork: each busy process is the benchmark itself started again with
    // "--busy-spin", which spins from the start of countIn and never returns.
    static int countIn (int argc, char* argv[])
    {
        for (int i = 1; i < argc; ++i)
            if (std::strcmp (argv[i], "--busy-spin") == 0)
                for (volatile unsigned long spins = 0;;)
                    spins = spins + 1;

        return numberOption (argc, argv, "--busy", 0, 0);
    }

    explicit BusyLoad (int count)
    {
        wchar_t self[MAX_PATH] {};
        ::GetModuleFileNameW (nullptr, self, MAX_PATH);

        for (int i = 0; i < count; ++i)
        {
            std::wstring line = L"\"" + std::wstring (self) + L"\" --busy-spin";
            STARTUPINFOW startup { sizeof (startup) };
            PROCESS_INFORMATION info {};

            if (::CreateProcessW (self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
            {
                ::CloseHandle (info.hThread);
                children.push_back (info.hProcess);
            }
        }
    }

    ~BusyLoad()
    {
        for (const auto child : children)
        {
            ::TerminateProcess (child, 1);
            ::WaitForSingleObject (child, INFINITE);
            ::CloseHandle (child);
        }
    }

    int size() const    { return (int) children.size(); }

private:
    std::vector<HANDLE> children;
   #else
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
   #endif
};
