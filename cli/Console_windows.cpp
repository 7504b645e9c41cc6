// The console on Windows: Ctrl+C, Ctrl+Break, the console window closed and the session
// ending ask the firmware commands to stop at their next safe point, and the questions are
// asked on the console itself (CONIN$, CONOUT$) whatever the standard streams are.

#include "CliCommon.h"

#include <windows.h>
#include <io.h>

namespace cli
{

namespace
{
    std::atomic<int> interrupts { 0 };
    std::atomic<int> lastSignal { 0 };

    // Set when the stop handler is taken away: a close of the console waits for it (Windows
    // ends the process when the handler returns, at the latest after its own few seconds).
    HANDLE commandEnded = nullptr;

    // As a shell reports a program ended by a signal: Ctrl+C as SIGINT, the console closed as
    // a hang-up, the session ending as the system's request to end.
    int signalNumberOf (DWORD event)
    {
        switch (event)
        {
            case CTRL_C_EVENT:
            case CTRL_BREAK_EVENT:  return 2;
            case CTRL_CLOSE_EVENT:  return 1;
            default:                return 15;
        }
    }

    BOOL WINAPI onConsoleEvent (DWORD event)
    {
        interrupts = interrupts + 1;
        lastSignal = signalNumberOf (event);
        orvik::MidiInputHandler::requestStop();

        const char text[] = "\ntonsel-cli: the command stops at the next safe point (after the block under way once a "
                            "write has begun); the keyboard is left ready for another attempt.\n";
        DWORD written = 0;
        ::WriteFile (::GetStdHandle (STD_ERROR_HANDLE), text, (DWORD) sizeof (text) - 1, &written, nullptr);

        // Ctrl+C and Ctrl+Break are handled here and the process goes on to its safe point; for a
        // close or the end of the session the process is ended once this returns, so the
        // handler returns when the command has come to its stop.
        if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && commandEnded != nullptr)
            ::WaitForSingleObject (commandEnded, INFINITE);

        return TRUE;
    }
}

ScopedStopSignals::ScopedStopSignals()
{
    commandEnded = ::CreateEventW (nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler (onConsoleEvent, TRUE);
}

ScopedStopSignals::~ScopedStopSignals()
{
    ::SetConsoleCtrlHandler (onConsoleEvent, FALSE);

    if (commandEnded != nullptr)
        ::SetEvent (commandEnded);
}

bool stopAsked()            { return interrupts > 0; }

Status stoppedStatus()      { return (Status) (128 + (int) lastSignal); }

bool standardErrorIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode (::GetStdHandle (STD_ERROR_HANDLE), &mode) != 0;
}

std::optional<juce::String> askOnTerminal (const juce::String& question)
{
    const auto in = ::CreateFileW (L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);

    if (in == INVALID_HANDLE_VALUE)
        return std::nullopt;

    const auto out = ::CreateFileW (L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);

    if (out == INVALID_HANDLE_VALUE)
    {
        ::CloseHandle (in);
        return std::nullopt;
    }

    const auto text = Output::printable (question).toWideCharPointer();
    DWORD count = 0;
    ::WriteConsoleW (out, text, (DWORD) wcslen (text), &count, nullptr);

    // The console's line editing gives the line whole; waits in short slices, so a stop that
    // arrives while nothing is typed is seen at once.
    juce::String line;
    bool ended = false;

    while (! stopAsked() && ! ended)
    {
        if (::WaitForSingleObject (in, 100) != WAIT_OBJECT_0)
            continue;

        wchar_t buffer[256];
        DWORD read = 0;

        if (! ::ReadConsoleW (in, buffer, (DWORD) std::size (buffer), &read, nullptr) || read == 0)
            break;

        for (DWORD i = 0; i < read && ! ended; ++i)
        {
            if (buffer[i] == L'\n')
                ended = true;
            else if (buffer[i] != L'\r')
                line += juce::String::charToString ((juce::juce_wchar) buffer[i]);
        }
    }

    if (stopAsked())
        ::WriteConsoleW (out, L"\n", 1, &count, nullptr);

    ::CloseHandle (out);
    ::CloseHandle (in);
    return line.trim();
}

} // namespace cli
