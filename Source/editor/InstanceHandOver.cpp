/*
 * Passes the command line of a second start to the running program through a Unix domain socket,
 * whose path is built from the program's identity and the display. A start calls
 * handToRunningInstance() first and makes an InstanceHandOver when that returns false; the order
 * matters, since the listener removes whatever file stands at the path before binding its own. The
 * listener's thread accepts connections, reads those from the same user and posts the text to the
 * message thread. On other platforms the class is a stub that reports no support.
 */
#include "InstanceHandOver.h"
#include "ProgramContext.h"

#if JUCE_LINUX || JUCE_BSD

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
    bool fillAddress (sockaddr_un& address)
    {
        const auto path = InstanceHandOver::socketPath();
        address = {};
        address.sun_family = AF_UNIX;

        // The byte count leaves out the closing null, so an equal size is already too long: with
        // the 108 bytes Linux gives, a path of 107 fits and one of 108 is refused.
        if ((size_t) path.getNumBytesAsUTF8() >= sizeof (address.sun_path))
            return false;

        std::strcpy (address.sun_path, path.toRawUTF8());
        return true;
    }

    /** Only a start of the program by the same user may bring it to the front. */
    bool fromSameUser (int fd)
    {
       #if defined (SO_PEERCRED)
        ucred credentials {};
        socklen_t length = sizeof (credentials);
        return getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
       #else
        uid_t uid = 0;
        gid_t gid = 0;
        return getpeereid (fd, &uid, &gid) == 0 && uid == getuid();
       #endif
    }
}

juce::String InstanceHandOver::socketPath()
{
    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    const auto name = identity() + "-display-" + displayKey() + ".handover";

    if (juce::File::isAbsolutePath (runtime) && juce::File (runtime).isDirectory())
        return juce::File (runtime).getChildFile (name).getFullPathName();

    // /tmp is shared between users, so the user id goes into the name, as in
    // /tmp/Tonsel-1000-display-1.handover.
    return "/tmp/" + identity() + "-" + juce::String ((int) getuid()) + "-display-" + displayKey() + ".handover";
}

bool InstanceHandOver::isSupported()    { return true; }

// Owns the socket, the stop pipe and the thread. An fd of -1 means not listening: a constructor
// that fails returns early with it and starts no thread.
class InstanceHandOver::Listener : public juce::Thread
{
public:
    explicit Listener (std::function<void (const juce::String&)> onFile)
        : juce::Thread ("instance hand-over"), callback (std::move (onFile))
    {
        sockaddr_un address;

        if (! fillAddress (address))
            return;

        fd = socket (AF_UNIX, SOCK_STREAM, 0);

        if (fd < 0)
            return;

        // A socket left behind by a run that ended abruptly answers nobody: take its place.
        unlink (address.sun_path);
        // The socket file gets its permissions at bind(), here for its owner alone. The mask
        // belongs to the whole process and is put back at once.
        const auto oldMask = umask (0077);
        const auto bound = bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
        umask (oldMask);

        if (! bound || listen (fd, 4) != 0)
        {
            close (fd);
            fd = -1;
            return;
        }

        path = address.sun_path;

        // The thread sleeps until a start hands over or this object ends, which writes here.
        if (pipe2 (stopPipe, O_CLOEXEC) != 0)
            stopPipe[0] = stopPipe[1] = -1;

        // Comes last because run() uses fd and stopPipe, which must have their final values by
        // then.
        startThread();
    }

    ~Listener() override
    {
        // The flag is set before the byte is written, so the thread finds it when the pipe wakes
        // it.
        signalThreadShouldExit();

        if (stopPipe[1] >= 0)
        {
            const char byte = 1;
            [[maybe_unused]] const auto written = write (stopPipe[1], &byte, 1);
        }

        // The descriptors are closed after this wait, as the thread polls them until it ends.
        stopThread (2000);

        for (auto end : stopPipe)
            if (end >= 0)
                close (end);

        if (fd >= 0)
        {
            close (fd);
            unlink (path.toRawUTF8());
        }
    }

    bool isListening() const     { return fd >= 0; }

    void run() override
    {
        while (! threadShouldExit())
        {
            // Without the stop pipe, the thread looks at its end ten times a second.
            pollfd p[2] { { fd, POLLIN, 0 }, { stopPipe[0], POLLIN, 0 } };

            // A wake-up by the stop pipe leaves the socket without POLLIN, so it goes back to the
            // loop's test and ends there.
            if (poll (p, stopPipe[0] >= 0 ? 2 : 1, stopPipe[0] >= 0 ? -1 : 100) <= 0 || (p[0].revents & POLLIN) == 0)
                continue;

            const auto client = accept (fd, nullptr, nullptr);

            if (client < 0)
                continue;

            juce::MemoryBlock received;

            if (fromSameUser (client))
            {
                char buffer[1024];

                // Reads at most 16 pieces of 1024 bytes, 16384 in all. A sender silent for 200 ms
                // ends the reading, as does one that closes its end.
                for (int i = 0; i < 16; ++i)
                {
                    pollfd c { client, POLLIN, 0 };

                    if (poll (&c, 1, 200) <= 0)
                        break;

                    const auto n = read (client, buffer, sizeof (buffer));

                    if (n <= 0)
                        break;

                    received.append (buffer, (size_t) n);
                }

                const auto text = received.toString();
                // The posted call carries its own copy of the callback, because this listener may
                // be gone when the message thread gets to it. It is posted for an empty text as
                // well, as from a start without arguments.
                auto handOver = callback;
                juce::MessageManager::callAsync ([handOver, text] { handOver (text); });
            }

            close (client);
        }
    }

private:
    std::function<void (const juce::String&)> callback;
    int fd = -1;
    int stopPipe[2] = { -1, -1 };
    juce::String path;
};

InstanceHandOver::InstanceHandOver (std::function<void (const juce::String&)> onFile)
    : listener (std::make_unique<Listener> (std::move (onFile)))
{
}

// Defined here, where Listener is a complete type, as the unique_ptr needs to delete it.
InstanceHandOver::~InstanceHandOver() = default;

bool InstanceHandOver::isListening() const    { return listener != nullptr && listener->isListening(); }

bool InstanceHandOver::handToRunningInstance (const juce::String& commandLine)
{
    sockaddr_un address;

    if (! fillAddress (address))
        return false;

    // Only a socket of this user's is spoken to: the file name a start hands over goes to
    // nobody else.
    struct stat info {};

    // lstat() looks at the path itself and does not follow a symbolic link.
    if (lstat (address.sun_path, &info) != 0 || ! S_ISSOCK (info.st_mode) || info.st_uid != getuid())
        return false;

    const auto fd = socket (AF_UNIX, SOCK_STREAM, 0);

    if (fd < 0)
        return false;

    // The file's owner was checked above; this asks who is at the other end of the connection.
    const auto connected = connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0 && fromSameUser (fd);

    if (connected)
    {
        const auto text = commandLine.toStdString();
        juce::ignoreUnused (write (fd, text.data(), text.size()));
    }

    // Closing marks the end of the text for the reader, whose next read returns 0.
    close (fd);
    return connected;
}

#else

// Elsewhere the framework's own hand-over does the job (by the application's name).
class InstanceHandOver::Listener {};
InstanceHandOver::InstanceHandOver (std::function<void (const juce::String&)>) {}
InstanceHandOver::~InstanceHandOver() = default;
bool InstanceHandOver::isListening() const                              { return false; }
bool InstanceHandOver::handToRunningInstance (const juce::String&)      { return false; }
juce::String InstanceHandOver::socketPath()                             { return {}; }
bool InstanceHandOver::isSupported()                                    { return false; }

#endif

juce::String InstanceHandOver::displayKey()
{
    auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).trim();

    // ":1", ":1.0" and "localhost:1" name the same display for our purpose: its number.
    if (display.containsChar (':'))
        display = display.fromLastOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);

    // Used when DISPLAY is unset or has nothing after its colon; ":1.0" has already become "1" and
    // skips this.
    if (display.isEmpty())
        display = juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}).trim();

    // Drops what does not belong in a file name, such as a slash. The cut to 40 characters helps
    // the path fit the socket address.
    display = display.retainCharacters ("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_");
    return display.isEmpty() ? juce::String ("none") : display.substring (0, 40);
}

juce::String& InstanceHandOver::identity()
{
    return orvik::Context::current().names.instance;
}
