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
    /** Counts the calls of endAllRunning; a run that sees it change ends its tool. */
    std::atomic<int> endings { 0 };
}

void ToolProcess::endAllRunning()
{
    ++endings;
}

ToolProcess::Outcome ToolProcess::run (const juce::StringArray& arguments, int timeoutMs)
{
    Outcome outcome;
    const auto endingsAtStart = endings.load();

    if (arguments.isEmpty())
        return outcome;

    std::vector<std::string> storage;

    for (const auto& a : arguments)
        storage.push_back (a.toStdString());

    std::vector<char*> argv;

    for (auto& s : storage)
        argv.push_back (s.data());

    argv.push_back (nullptr);

    int pipeEnds[2];

    if (pipe (pipeEnds) != 0)
        return outcome;

    const auto child = fork();

    if (child < 0)
    {
        close (pipeEnds[0]);
        close (pipeEnds[1]);
        return outcome;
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
    outcome.started = true;

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    const auto timeLeft = [deadline, endingsAtStart]
    {
        return endings.load() != endingsAtStart ? 0 : (int) (deadline - juce::Time::getMillisecondCounterHiRes());
    };
    char buffer[5120];
    int status = 0;
    bool exited = false;

    // Read until the output ends or the tool has exited (something it started may still hold
    // the output open), or until the time is up.
    for (;;)
    {
        if (timeLeft() <= 0)
        {
            outcome.timedOut = true;
            break;
        }

        pollfd fd { pipeEnds[0], POLLIN, 0 };
        const auto ready = poll (&fd, 1, juce::jlimit (1, 50, timeLeft()));

        if (ready > 0)
        {
            const auto n = read (pipeEnds[0], buffer, sizeof (buffer));

            if (n > 0)
            {
                outcome.output.append (buffer, (size_t) n);
                continue;
            }

            break;
        }

        if (ready < 0 && errno != EINTR)
            break;

        if (waitpid (child, &status, WNOHANG) == child)
        {
            exited = true;
            fcntl (pipeEnds[0], F_SETFL, fcntl (pipeEnds[0], F_GETFL) | O_NONBLOCK);

            for (ssize_t n; (n = read (pipeEnds[0], buffer, sizeof (buffer))) > 0;)
                outcome.output.append (buffer, (size_t) n);

            break;
        }
    }

    close (pipeEnds[0]);

    while (! exited && ! outcome.timedOut)
    {
        if (waitpid (child, &status, WNOHANG) == child)
            exited = true;
        else if (timeLeft() <= 0)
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
