// The one place that starts the boot-loader tool, on Windows. The tool runs inside a job
// object of its own, so that a tool that hangs is ended together with everything it started.

#include <windows.h>

namespace orvik
{

namespace
{
    /** Counts the calls of endAllRunning in the context in use; a run that sees it change ends its tool. */
    std::atomic<int>& endings()     { return Context::current().toolEndings; }

    /** One argument as the C runtime's command-line reader takes it back apart. */
    juce::String quotedArgument (const juce::String& argument)
    {
        if (argument.isNotEmpty() && ! argument.containsAnyOf (" \t\n\v\""))
            return argument;

        juce::String quoted ("\"");
        int backslashes = 0;

        for (auto c : argument)
        {
            if (c == '\\')
            {
                ++backslashes;
                continue;
            }

            // Backslashes before a quote are doubled, and the quote itself escaped.
            quoted << juce::String::repeatedString ("\\", c == '"' ? backslashes * 2 + 1 : backslashes);
            backslashes = 0;
            quoted << juce::String::charToString (c);
        }

        return quoted + juce::String::repeatedString ("\\", backslashes * 2) + "\"";
    }

    struct Handle
    {
        HANDLE h = nullptr;
        ~Handle()                    { if (h != nullptr && h != INVALID_HANDLE_VALUE) ::CloseHandle (h); }
        operator HANDLE() const      { return h; }
    };
}

void ToolProcess::endAllRunning()
{
    ++endings();
}

ToolProcess::Outcome ToolProcess::run (const juce::StringArray& arguments, int timeoutMs)
{
    Outcome outcome;
    const auto endingsAtStart = endings().load();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    const auto timeLeft = [&] { return endings().load() != endingsAtStart ? 0.0 : deadline - juce::Time::getMillisecondCounterHiRes(); };

    if (arguments.isEmpty())
        return outcome;

    // A relative path is taken from the working directory, never looked up on the PATH.
    const auto program = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);
    juce::StringArray words;

    for (const auto& a : arguments)
        words.add (quotedArgument (a));

    words.set (0, quotedArgument (program.getFullPathName()));

    SECURITY_ATTRIBUTES inheritable { sizeof (SECURITY_ATTRIBUTES), nullptr, TRUE };
    Handle readEnd, writeEnd, nul;

    if (! ::CreatePipe (&readEnd.h, &writeEnd.h, &inheritable, 0))
        return outcome;

    ::SetHandleInformation (readEnd, HANDLE_FLAG_INHERIT, 0);
    nul.h = ::CreateFileW (L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                           OPEN_EXISTING, 0, nullptr);

    Handle job;
    job.h = ::CreateJobObjectW (nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;

    if (job.h != nullptr)
        ::SetInformationJobObject (job, JobObjectExtendedLimitInformation, &limits, sizeof (limits));

    STARTUPINFOW startup {};
    startup.cb = sizeof (startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = writeEnd;
    startup.hStdError = nul;

    PROCESS_INFORMATION info {};
    auto commandLine = words.joinIntoString (" ");
    std::wstring line (commandLine.toWideCharPointer());

    if (! ::CreateProcessW (program.getFullPathName().toWideCharPointer(), line.data(), nullptr, nullptr, TRUE,
                            CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info))
        return outcome;

    // In the job before its first instruction, so nothing it starts escapes it.
    if (job.h != nullptr)
        ::AssignProcessToJobObject (job, info.hProcess);

    ::ResumeThread (info.hThread);
    ::CloseHandle (info.hThread);
    Handle process;
    process.h = info.hProcess;
    ::CloseHandle (writeEnd.h);
    writeEnd.h = nullptr;
    outcome.started = true;

    // Reads until the tool has exited (something it started may still hold the output open),
    // or until the time is up.
    char buffer[5120];
    bool exited = false;

    for (;;)
    {
        DWORD available = 0;

        if (::PeekNamedPipe (readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0)
        {
            DWORD n = 0;

            if (::ReadFile (readEnd, buffer, (DWORD) juce::jmin ((DWORD) sizeof (buffer), available), &n, nullptr) && n > 0)
                outcome.output.append (buffer, (size_t) n);

            continue;
        }

        if (exited)
            break;

        const auto left = timeLeft();

        if (left <= 0)
        {
            outcome.timedOut = true;
            break;
        }

        // Once it has exited, what is still in the pipe is read before the loop ends.
        exited = ::WaitForSingleObject (process, (DWORD) juce::jlimit (1, 20, (int) left)) == WAIT_OBJECT_0;
    }

    // Nothing the tool started outlives it.
    if (job.h != nullptr)
        ::TerminateJobObject (job, 1);

    if (! exited)
        ::TerminateProcess (process, 1);

    ::WaitForSingleObject (process, INFINITE);
    DWORD code = 0;

    if (exited && ::GetExitCodeProcess (process, &code))
        outcome.exitCode = (int) code;

    outcome.killedBySignal = ! exited;
    return outcome;
}

} // namespace orvik
