// The one place that starts the boot-loader tool. POSIX systems get their own process
// group for the tool, so that a tool that hangs can be ended with whatever it started.

#if JUCE_MAC || JUCE_LINUX || JUCE_BSD

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvik
{

namespace
{
    /** Counts the calls of endAllRunning in the context in use; a run that sees it change ends its tool. */
    std::atomic<int>& endings()     { return Context::current().toolEndings; }

    /** The time a run has left: none once endAllRunning has been called since it started. */
    struct Deadline
    {
        double at;
        int endingsAtStart;

        int timeLeft() const    { return endings().load() != endingsAtStart ? 0 : (int) (at - juce::Time::getMillisecondCounterHiRes()); }
    };

    /** Starts the tool in a process group of its own, its standard output into a pipe whose
        reading end is returned in output, its standard input /dev/null; the child, or -1. */
    pid_t startInOwnGroup (const juce::StringArray& arguments, int& output)
    {
        std::vector<std::string> storage;

        for (const auto& a : arguments)
            storage.push_back (a.toStdString());

        std::vector<char*> argv;

        for (auto& s : storage)
            argv.push_back (s.data());

        argv.push_back (nullptr);

        int pipeEnds[2];

        if (pipe (pipeEnds) != 0)
            return -1;

        const auto child = fork();

        if (child < 0)
        {
            close (pipeEnds[0]);
            close (pipeEnds[1]);
            return -1;
        }

        if (child == 0)
        {
            setpgid (0, 0);
            dup2 (pipeEnds[1], STDOUT_FILENO);

            const auto devNull = open ("/dev/null", O_RDWR);

            if (devNull >= 0)
                dup2 (devNull, STDIN_FILENO);

            close (pipeEnds[0]);
            close (pipeEnds[1]);
            execv (argv[0], argv.data());
            _exit (127);
        }

        setpgid (child, child);
        close (pipeEnds[1]);
        output = pipeEnds[0];
        return child;
    }

    /** Reads the tool's output until it ends or the tool has exited (something it started may
        still hold the output open), or until the time is up; true when the tool was seen to
        exit, its status in status. */
    bool readOutput (int output, pid_t child, const Deadline& deadline, ToolProcess::Outcome& outcome, int& status)
    {
        char buffer[5120];

        for (;;)
        {
            if (deadline.timeLeft() <= 0)
            {
                outcome.timedOut = true;
                return false;
            }

            pollfd fd { output, POLLIN, 0 };
            const auto ready = poll (&fd, 1, juce::jlimit (1, 50, deadline.timeLeft()));

            if (ready > 0)
            {
                const auto n = read (output, buffer, sizeof (buffer));

                if (n <= 0)
                    return false;

                outcome.output.append (buffer, (size_t) n);
                continue;
            }

            if (ready < 0 && errno != EINTR)
                return false;

            if (waitpid (child, &status, WNOHANG) == child)
            {
                fcntl (output, F_SETFL, fcntl (output, F_GETFL) | O_NONBLOCK);

                for (ssize_t n; (n = read (output, buffer, sizeof (buffer))) > 0;)
                    outcome.output.append (buffer, (size_t) n);

                return true;
            }
        }
    }
}

void ToolProcess::endAllRunning()
{
    ++endings();
}

ToolProcess::Outcome ToolProcess::run (const juce::StringArray& arguments, int timeoutMs)
{
    Outcome outcome;
    const Deadline deadline { juce::Time::getMillisecondCounterHiRes() + timeoutMs, endings().load() };

    if (arguments.isEmpty())
        return outcome;

    int output = -1;
    const auto child = startInOwnGroup (arguments, output);

    if (child < 0)
        return outcome;

    outcome.started = true;
    int status = 0;
    auto exited = readOutput (output, child, deadline, outcome, status);
    close (output);

    while (! exited && ! outcome.timedOut)
    {
        if (waitpid (child, &status, WNOHANG) == child)
            exited = true;
        else if (deadline.timeLeft() <= 0)
            outcome.timedOut = true;
        else
            juce::Thread::sleep (10);
    }

    // Nothing the tool started outlives it.
    kill (-child, SIGKILL);

    if (! exited)
        waitpid (child, &status, 0);

    outcome.killedBySignal = WIFSIGNALED (status);
    outcome.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    return outcome;
}

} // namespace orvik

#else

namespace orvik
{

void ToolProcess::endAllRunning() {}

ToolProcess::Outcome ToolProcess::run (const juce::StringArray& arguments, int timeoutMs)
{
    Outcome outcome;
    juce::ChildProcess process;

    if (! process.start (arguments, juce::ChildProcess::wantStdOut))
        return outcome;

    outcome.started = true;
    outcome.timedOut = ! process.waitForProcessToFinish (timeoutMs);

    if (outcome.timedOut)
        process.kill();
    else
        outcome.exitCode = (int) process.getExitCode();

    outcome.output = process.readAllProcessOutput().toStdString();
    return outcome;
}

} // namespace orvik

#endif
