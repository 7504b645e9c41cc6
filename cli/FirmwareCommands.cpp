// firmware check and firmware write: the upgrader's catalogue and its steps, run by the same
// session the wizard runs, with the console in the place of its window and its boxes.

#include "CliCommon.h"

#include <csignal>
#include <thread>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <poll.h>
 #include <unistd.h>
#endif

namespace cli
{

// The console's stop requests and the terminal's questions; on Windows in Console_windows.cpp.
#if ! JUCE_WINDOWS
namespace
{
    volatile std::sig_atomic_t interrupts = 0;
    volatile std::sig_atomic_t lastSignal = 0;

    extern "C" void onInterrupt (int number)
    {
        // Only what is safe in a signal handler: flags, the stop request and a plain write.
        interrupts = interrupts + 1;
        lastSignal = number;
        orvik::MidiInputHandler::requestStop();
        const char text[] = "\ntonsel-cli: the command stops at the next safe point (after the block under way once a "
                            "write has begun); the keyboard is left ready for another attempt.\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text, sizeof (text) - 1);
    }

}

ScopedStopSignals::ScopedStopSignals()
{
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0;

    for (size_t i = 0; i < std::size (numbers); ++i)
        ::sigaction (numbers[i], &action, &previous[i]);
}

ScopedStopSignals::~ScopedStopSignals()
{
    for (size_t i = 0; i < std::size (numbers); ++i)
        ::sigaction (numbers[i], &previous[i], nullptr);
}

bool stopAsked()            { return interrupts > 0; }

Status stoppedStatus()      { return (Status) (128 + (int) lastSignal); }

bool standardErrorIsTerminal()  { return ::isatty (STDERR_FILENO) != 0; }

std::optional<juce::String> askOnTerminal (const juce::String& question)
{
    const auto tty = ::open ("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);

    if (tty < 0)
        return std::nullopt;

    const auto text = Output::printable (question);
    [[maybe_unused]] const auto written = ::write (tty, text.toRawUTF8(), text.getNumBytesAsUTF8());
    std::string line;
    char c = 0;

    // Waits in short slices, so a stop that arrives just before a read began is still seen.
    while (! stopAsked())
    {
        pollfd waiting { tty, POLLIN, 0 };

        if (::poll (&waiting, 1, 100) <= 0)
            continue;

        if (::read (tty, &c, 1) != 1 || c == '\n')
            break;

        line += c;
    }

    if (stopAsked())
        [[maybe_unused]] const auto newline = ::write (tty, "\n", 1);

    ::close (tty);
    return juce::String::fromUTF8 (line.c_str()).trim();
}
#endif

namespace
{
    using namespace orvik;

    /** Runs work that talks to the firmware server on a thread of its own; a stop asked for
        meanwhile drops its request at once instead of when the server has finished. */
    juce::Result untilStopped (std::function<juce::Result()> work)
    {
        Network::Cancellation cancellation;
        std::atomic<bool> finished { false };
        auto result = juce::Result::ok();

        std::thread worker ([&]
        {
            const Network::ScopedCancellation scope (cancellation);
            result = work();
            finished = true;
        });

        while (! finished)
        {
            if (stopAsked() && ! cancellation.isCancelled())
                cancellation.cancel();

            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        worker.join();
        return result;
    }

    /** The console in the place of the wizard's window: headings and a progress bar (plain
        lines when the output is not a terminal). */
    class ConsoleView : public UpgradeView
    {
    public:
        explicit ConsoleView (const Output& o) : io (o), terminal (standardErrorIsTerminal()) {}

        void showSessionState() override {}
        void setWindowName (const juce::String&) override {}
        void bringToFront() override {}
        orvik::WindowPart dialogParent() override          { return nullptr; }

        void setHeadingText (const juce::String& text) override
        {
            if (text == lastHeading || text == "Firmware Upgrade")
                return;

            lastHeading = text;
            endBar();
            io.say (text);
        }

        /** done of total bytes acknowledged; the last block may be partly the image's. */
        void showProgress (juce::int64 done, juce::int64 total)
        {
            const auto percent = total > 0 ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) 100, done * 100 / total) : 0;
            const auto blocks = (total + 511) / 512, written = juce::jmin (blocks, (done + 511) / 512);

            if (io.quiet)
                return;

            if (terminal)
            {
                const int width = 30, filled = percent * width / 100;
                io.err << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                       << percent << "%  block " << written << " of " << blocks << std::flush;
                barShown = true;
            }
            else if (percent / 10 != lastTenth)
            {
                lastTenth = percent / 10;
                io.say (juce::String (percent) + "% (block " + juce::String (written) + " of " + juce::String (blocks) + ")");
            }
        }

        void endBar()
        {
            if (std::exchange (barShown, false))
                io.err << std::endl;
        }

    private:
        const Output& io;
        const bool terminal;
        bool barShown = false;
        int lastTenth = -1;
        juce::String lastHeading;
    };

    /** The console in the place of the wizard's boxes: they are printed (warnings to standard
        error). A run for the tool asks no question and shows no chooser: the port, the upgrade
        port and the image are its request's, so any that still came would go unanswered. */
    class ConsoleUser : public Dialogs::Answerer
    {
    public:
        ConsoleUser (const Output& o, ConsoleView& v) : io (o), view (v) {}

        bool answerMessage (Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool) override
        {
            view.endBar();

            if (kind == Dialogs::Kind::warning)
                io.error (title + ": " + text);
            else
                io.say (title + ": " + text);

            return true;
        }

        int answerDialog (orvik::WindowPart, const juce::String&) override                  { return 0; }
        std::optional<int> answerList (const ListChoice&, const juce::String&) override      { return std::nullopt; }
        juce::File answerFile (const juce::String&, const juce::String&) override            { return {}; }

    private:
        const Output& io;
        ConsoleView& view;
    };

    /** The image policy's questions, as the tool answers them with nobody to ask: the newest
        version, the kept image when the server cannot be reached, requests that a stop drops. */
    class ConsoleAsker : public FirmwareSupply::Asker
    {
    public:
        explicit ConsoleAsker (const Output& o) : io (o) {}

        juce::Result whileWaiting (std::function<juce::Result()> request) override   { return untilStopped (std::move (request)); }
        std::optional<int> chooseVersion (const juce::ValueTree& catalogue) override  { return FirmwareVersion::newestIn (catalogue); }
        KeptAnswer offerKept (const FirmwareCache::Image&) override                   { return KeptAnswer::write; }
        bool stopAsked() override                                                     { return cli::stopAsked(); }

        void downloading (const juce::String& version, const juce::String& fileName) override
        {
            io.say ("Downloading firmware " + version + " (" + fileName + ")");
        }

    private:
        const Output& io;
    };

    /** The model an image's name names ("tonvela_6s_..." the 6S) when it is not the keyboard's,
        else an empty text. */
    juce::String otherModelNamed (const juce::String& fileName, int pid)
    {
        const auto named = modelNamedInFirmwareName (fileName);
        return named != 0 && named != pid ? Product::getName ((Product::PID) named) : juce::String();
    }

    const juce::String noImageText = "No firmware to write: the firmware server cannot be reached and no image has been kept "
                                     "from an earlier download. Give an IMAGE file.";

    /** Said once, where the server is asked: without a home folder nothing is kept, and none is made. */
    void sayIfNothingIsKept (const Output& io)
    {
        if (juce::String why; ! FirmwareCache::canBeKept (&why))
            io.say ("Nothing fetched is kept for use without a connection: " + why + ".");
    }

    /** The newest firmware for the model, whole and checked, in memory before the keyboard is
        asked anything, by the upgrader's image policy: downloaded (and kept for use without a
        connection, where it can be), or, when the server cannot be reached, the newest image
        kept from an earlier download. A failure has been told to the user; the status says
        how the command ends. */
    Status newestByThePolicy (int pid, const Output& io, FirmwareSupply::Image& image)
    {
        sayIfNothingIsKept (io);
        ConsoleAsker asker (io);
        auto obtained = FirmwareSupply::obtain (pid, asker);

        if (stopAsked())
            return stoppedStatus();

        using Kind = FirmwareSupply::Obtained::Kind;

        switch (obtained.kind)
        {
            case Kind::needFile:
                if (! obtained.unreachable)
                    return io.error ("Firmware Upgrade: " + obtained.fetched.getErrorMessage()), failed;

                if (obtained.keptFailure.isNotEmpty())
                    io.error ("Firmware Upgrade: " + obtained.keptFailure);

                return io.error (noImageText), failed;

            case Kind::stopped:
                return stoppedStatus();

            case Kind::failed:
                if (obtained.stage == FirmwareSupply::Obtained::Stage::catalogue)
                    return io.error ("Firmware Upgrade: " + obtained.failure), failed;

                return io.error (obtained.refused ? "Firmware Download: " + obtained.failure
                                                  : "Firmware Download: Could not download firmware file (" + obtained.failure + ")."),
                       failed;

            case Kind::image:
                break;
        }

        image = std::move (obtained.image);

        if (image.kept.has_value())
        {
            io.say ("The firmware server cannot be reached; using " + image.kept->describe());
            return done;
        }

        // Not keeping it never stops the write; the line says which it was.
        if (image.keeping.wasOk())
            io.say ("It is kept in " + FirmwareCache::getFolder().getFullPathName() + " for use without a connection.");
        else if (FirmwareCache::canBeKept())
            io.say ("It could not be kept for use without a connection: " + image.keeping.getErrorMessage() + ".");

        return done;
    }

    Status checkFirmware (Arguments& args, const Output& io)
    {
        const auto json = args.flag ("--json");
        std::optional<juce::String> model;

        if (! modelOption (args, io, "firmware", model))
            return usage;

        if (const auto wrong = args.leftOver ("firmware check"); wrong.isNotEmpty())
            return usageError (io, wrong, "firmware");

        // The model given, else the one keyboard connected's: without a MIDI service, say so.
        if (! model.has_value())
            if (const auto problem = MidiPorts::serviceProblem())
                return io.error (problem.describe ({})), failed;

        const auto found = DeviceSelectHelper::getKeyboardNames();
        const auto pid = model.has_value() ? pidOfModel (*model)
                                           : (found.size() == 1 ? (int) Product::pidFromDeviceName (found[0]) : 0);

        if (! isPidInRange (pid))
            return usageError (io, "which model? Connect one keyboard or give --model", "firmware");

        sayIfNothingIsKept (io);
        juce::ValueTree catalogue ("firmwares");
        const auto fetched = untilStopped ([pid, &catalogue] { return Product::fetchAvailableFirmwares (pid, catalogue); });

        if (stopAsked())
            return io.error ("Stopped before the catalogue arrived."), stoppedStatus();

        // Without the server, the catalogue kept from the last fetch answers, and says (as a
        // note beside the data) when it was fetched.
        std::optional<juce::Time> keptOn;

        if (catalogue.getNumChildren() == 0 && Product::serverWasUnreachable (fetched))
        {
            juce::Time fetchedOn;

            if (Product::readKeptCatalogue (pid, catalogue, fetchedOn).failed() || catalogue.getNumChildren() == 0)
                return io.error (Output::sentence (fetched.getErrorMessage()) + " No catalogue has been kept from an earlier connection."), failed;

            keptOn = fetchedOn;
            io.say (Output::sentence (fetched.getErrorMessage()) + " From the catalogue kept on " + fetchedOn.formatted ("%Y-%m-%d %H:%M") + ":");
        }

        if (catalogue.getNumChildren() == 0)
            return io.error (fetched.failed() ? fetched.getErrorMessage() : juce::String ("The catalogue has no firmware for this model.")), failed;

        const auto images = FirmwareCache::findImages (pid);

        for (const auto& kept : images)
            io.say ("Kept for use without a connection: " + kept.describe() + " (" + kept.fileName + ")");

        const auto newest = catalogue.getChild (FirmwareVersion::newestIn (catalogue));
        const auto version = newest["version"].toString();
        const auto file = juce::File::createFileWithoutCheckingPath ("/" + newest["fw"].toString()).getFileName();

        if (! json)
        {
            io.line (Product::getName ((Product::PID) pid) + ": newest firmware " + version + ", file " + file);
            return done;
        }

        auto* answer = new juce::DynamicObject();
        answer->setProperty ("version", 1);
        answer->setProperty ("model", Product::getName ((Product::PID) pid));
        answer->setProperty ("product", pid);
        answer->setProperty ("newest", version);
        answer->setProperty ("file", file);
        answer->setProperty ("from", keptOn.has_value() ? "kept" : "server");
        answer->setProperty ("fetched", keptOn.has_value() ? juce::var (keptOn->toISO8601 (true)) : juce::var());
        juce::Array<juce::var> kept;

        for (const auto& image : images)
        {
            auto* one = new juce::DynamicObject();
            one->setProperty ("version", image.version);
            one->setProperty ("file", image.fileName);
            one->setProperty ("fetched", image.fetched.toISO8601 (true));
            one->setProperty ("sha256", image.sha256);
            kept.add (juce::var (one));
        }

        answer->setProperty ("kept", kept);
        io.line (juce::JSON::toString (juce::var (answer), true));
        return done;
    }

    Status write (Context& context, Arguments& args, const Output& io)
    {
        const auto port = args.option ("--port");
        std::optional<juce::String> model;

        if (! modelOption (args, io, "firmware", model))
            return usage;

        const auto yes = args.flag ("--yes");
        const auto dryRun = args.flag ("--dry-run");
        const auto imageName = args.next();

        if (const auto wrong = args.leftOver ("firmware write"); wrong.isNotEmpty())
            return usageError (io, wrong, "firmware");

        // From here on a stop is taken at the next safe point, never by ending the process.
        const ScopedStopSignals stopSignals;
        const auto nothingWritten = [&io]
        {
            io.error ("Nothing was written: the command was stopped before anything was sent to the keyboard.");
            return stoppedStatus();
        };

        // Everything the write needs is in memory before the keyboard is asked anything: the
        // file read once (its bytes checked are the bytes written), or the newest firmware.
        const auto fromServer = imageName.isEmpty();
        FirmwareSupply::Image image;

        if (! fromServer)
            if (const auto read = FirmwareSupply::read (juce::File::getCurrentWorkingDirectory().getChildFile (imageName), image); read.failed())
                return io.error (read.getErrorMessage()), failed;

        auto status = failed;
        const auto chosen = chooseTarget (port, model, io, status);

        if (! chosen.has_value())
            return status;

        const auto target = chosen->port;
        const auto pid = chosen->pid;

        if (! fromServer)
            if (const auto named = FirmwareSupply::checkName (image.origin, pid); named.failed())
                return io.error (named.getErrorMessage()), failed;

        if (fromServer)
        {
            const auto obtained = newestByThePolicy (pid, io, image);

            if (stopAsked())
                return nothingWritten();

            if (obtained != done)
                return obtained;
        }

        if (stopAsked())
            return nothingWritten();

        // A dry run stops here: everything is read and checked, the keyboard is not opened.
        if (dryRun)
        {
            const auto& bytes = image.bytes;
            io.line (image.origin.getFileName() + ": " + juce::String ((juce::int64) bytes.getSize()) + " bytes in "
                     + juce::String (((int) bytes.getSize() + 511) / 512) + " blocks of 512, sha256 " + FirmwareCache::sha256Of (bytes)
                     + ", for " + target + " (" + Product::getName ((Product::PID) pid) + ")");
            io.say ("Nothing was written (--dry-run).");
            return done;
        }

        // The name rule takes an image named for any of the models; the question says when
        // the name is another model's than the keyboard's.
        const auto other = fromServer ? juce::String() : otherModelNamed (image.origin.getFileName(), pid);

        if (! yes)
        {
            const auto answer = askOnTerminal ((other.isNotEmpty() ? "The name of " + image.origin.getFileName() + " is for the " + other
                                                                         + ", and this keyboard is a " + Product::getName ((Product::PID) pid) + ". "
                                                                   : juce::String())
                                               + "Write " + (fromServer ? juce::String ("the newest firmware") : image.origin.getFileName()) + " to "
                                               + target + "? Do not unplug the keyboard while it is written. [y/N] ");

            if (! answer.has_value())
                return usageError (io, "there is no terminal to ask whether to write; use --yes", "firmware");

            if (stopAsked())
                return nothingWritten();

            if (! answer->equalsIgnoreCase ("y") && ! answer->equalsIgnoreCase ("yes"))
                return io.say ("Nothing was written."), failed;
        }

        // One run of the upgrader, automatic, for the port chosen here and the image read
        // here; a unit it leaves in upgrade mode is let go at its end, as closing the wizard does.
        ConsoleView view (io);
        ConsoleUser user (io, view);
        const Dialogs::ScopedAnswerer answering (user);

        UpgradeRequest request;
        request.mode = UpgradeRequest::Mode::automatic;
        request.port = target;
        request.product = pid;
        request.image = std::move (image);
        request.letGoAtEnd = true;
        request.onProgress = [&view] (const UpgradeProgress& progress)
        {
            if (progress.phase == UpgradeProgress::Phase::installing && progress.bytesDone > 0)
                view.showProgress (progress.bytesDone, progress.bytesInAll);
        };

        UpgradeOutcome outcome;

        {
            UpgradeSession session (context, pid, true, view);
            outcome = session.run (std::move (request));
            view.endBar();
        }

        const auto wrote = outcome.kind == UpgradeOutcome::Kind::written;

        if (wrote && ! stopAsked())
        {
            io.say ("The firmware was written. Power the keyboard off, wait 5 seconds and turn it on again.");
            return done;
        }

        // A stop that came once the write was whole changes nothing of it: the task was done.
        if (wrote)
        {
            io.say ("The write had ended when it was stopped: the firmware was written whole and the keyboard reset. "
                    "Power the keyboard off, wait 5 seconds and turn it on again.");
            return done;
        }

        if (stopAsked())
        {
            // The write step says so itself when it was stopped before the erase.
            if (outcome.bytesWritten == 0 && ! outcome.stoppedBeforeErase)
                io.error (MidiInputHandler::stoppedBeforeWriteText);

            if (outcome.unitLetGo)
                io.error ("The keyboard was told to leave firmware upgrade mode.");

            return stoppedStatus();
        }

        if (outcome.kind != UpgradeOutcome::Kind::failed)
            io.error ("The firmware was not written.");

        return failed;
    }
}

/** "http://127.0.0.1:PORT/..." and nothing else: the host is the one the address names (no
    user part, whose "@" would move the host elsewhere), the port a number. */
static bool isServerOnThisMachine (const juce::String& url)
{
    if (! url.startsWith ("http://"))
        return false;

    const auto authority = url.fromFirstOccurrenceOf ("http://", false, false).upToFirstOccurrenceOf ("/", false, false);
    const auto host = authority.upToLastOccurrenceOf (":", false, false);
    const auto port = authority.fromLastOccurrenceOf (":", false, false);

    return ! authority.containsAnyOf ("@\\?#") && host == "127.0.0.1" && authority.containsChar (':')
           && port.isNotEmpty() && port.containsOnly ("0123456789") && port.length() <= 5;
}

Status firmware (Context& context, Arguments& args, const Output& io, Simulation* simulation, const std::optional<juce::String>& url)
{
    const auto what = args.next();

    if (what.isEmpty())
        return usageError (io, "firmware needs check or write", "firmware");

    if (what != "check" && what != "write")
        return usageError (io, "unknown firmware command " + echoed (what) + " (check or write)", "firmware");

    // Only a simulated run asks another server, and only one on this machine.
    std::unique_ptr<FirmwareServer::ScopedAddress> address;

    if (url.has_value())
    {
        if (simulation == nullptr || ! isServerOnThisMachine (*url))
            return usageError (io, "--firmware-url is for --simulate, with a server on http://127.0.0.1:PORT/, not " + url->quoted());

        address = std::make_unique<FirmwareServer::ScopedAddress> (url->endsWithChar ('/') ? *url : *url + "/");
    }

    if (simulation != nullptr)
        simulation->setUpgradeDelayMs (300);

    const auto status = what == "check" ? checkFirmware (args, io) : write (context, args, io);

    // What the simulated keyboard took.
    if (simulation != nullptr && what == "write")
    {
        simulation->report (simulation->upgradeReport());
        simulation->report (Simulation::schedulingReport());
    }

    return status;
}

} // namespace cli
