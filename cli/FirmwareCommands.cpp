// firmware check and firmware write: the upgrader's catalogue and its steps, run by the same
// session the wizard runs, with the console in the place of its window and its boxes.

#include "CliCommon.h"

#include <csignal>
#include <unistd.h>

namespace cli
{

namespace
{
    using namespace orvik;

    volatile std::sig_atomic_t interrupts = 0;
    volatile std::sig_atomic_t lastSignal = 0;

    extern "C" void onInterrupt (int number)
    {
        // Only what is safe in a signal handler: flags, the stop request and a plain write.
        interrupts = interrupts + 1;
        lastSignal = number;
        MidiInputHandler::requestStop();
        const char text[] = "\ntonsel-cli: the write stops at the next safe point (after the block under way); "
                            "the keyboard is left ready for another attempt.\n";
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, text, sizeof (text) - 1);
    }

    /** The console in the place of the wizard's window: headings and a progress bar (plain
        lines when the output is not a terminal). */
    class ConsoleView : public UpgradeView
    {
    public:
        explicit ConsoleView (const Output& o) : io (o), terminal (::isatty (STDOUT_FILENO) != 0) {}

        void showSessionState() override {}
        void setWindowName (const juce::String&) override {}
        void bringToFront() override {}
        juce::Component* dialogParent() override            { return nullptr; }

        void setHeadingText (const juce::String& text) override
        {
            if (text == lastHeading || text == "Firmware Upgrade")
                return;

            lastHeading = text;
            endBar();
            io.line (text);
        }

        void showProgress (int done, int total)
        {
            const auto percent = total > 0 ? juce::jlimit (0, 100, done * 100 / total) : 0;
            const auto blocks = (total + 511) / 512, written = juce::jmin (blocks, done / 512);

            if (terminal)
            {
                const int width = 30, filled = percent * width / 100;
                io.out << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                       << percent << "%  block " << written << " of " << blocks << std::flush;
                barShown = true;
            }
            else if (percent / 10 != lastTenth)
            {
                lastTenth = percent / 10;
                io.line (juce::String (percent) + "% (block " + juce::String (written) + " of " + juce::String (blocks) + ")");
            }
        }

        void endBar()
        {
            if (std::exchange (barShown, false))
                io.out << std::endl;
        }

    private:
        const Output& io;
        const bool terminal;
        bool barShown = false;
        int lastTenth = -1;
        juce::String lastHeading;
    };

    /** The session of the wizard, reporting its write's progress to the console. */
    class ConsoleSession : public UpgradeSession
    {
    public:
        ConsoleSession (int pid, bool online, ConsoleView& v) : UpgradeSession (pid, online, v), view (v) {}

        void setPartialProgress2 (int step, int done, int total) override
        {
            UpgradeSession::setPartialProgress2 (step, done, total);

            // After the three phase marks (connect, erase, install) done counts the bytes written.
            if (done >= 3)
                view.showProgress (done, total - 3);
        }

    private:
        ConsoleView& view;
    };

    /** The console in the place of the user: the device chooser takes the named port, the
        file chooser the image, boxes are printed (warnings to standard error). */
    class ConsoleUser : public Dialogs::Answerer
    {
    public:
        ConsoleUser (const Output& o, ConsoleView& v, juce::String p, juce::File i)
            : io (o), view (v), port (std::move (p)), image (std::move (i)) {}

        bool answerMessage (Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool) override
        {
            view.endBar();

            if (kind == Dialogs::Kind::warning)
            {
                failures.add (text);
                io.error (title + ": " + text);
            }
            else
            {
                io.line (title + ": " + text);
            }

            return true;
        }

        int answerDialog (juce::Component&, const juce::String&) override     { return 0; }

        /** The catalogue: the newest, shown first. A device: the named port when it is
            offered, else the one the search found (the unit in upgrade mode). */
        std::optional<int> answerList (const ListChoice& choice, const juce::String&) override
        {
            if (choice.details.getNumChildren() > 0)
            {
                const auto index = choice.shownFirst();
                view.endBar();
                io.line ("Downloading firmware " + choice.details.getChild (index)["version"].toString() + " ("
                         + firmwareDownloadUrl (choice.details, index).getFileName() + "); it is kept in "
                         + FirmwareCache::getFolder().getFullPathName() + " for use without a connection.");
                return index;
            }

            const auto named = choice.entries.indexOf (port);
            return named >= 0 ? named : choice.shownFirst();
        }

        juce::File answerFile (const juce::String&, const juce::String&) override
        {
            if (image == juce::File())
            {
                view.endBar();
                failures.add ("no image");
                io.error ("No firmware to write: the firmware server cannot be reached and no image has been kept "
                          "from an earlier download. Give an IMAGE file.");
            }

            return image;
        }

        juce::StringArray failures;

    private:
        const Output& io;
        ConsoleView& view;
        juce::String port;
        juce::File image;
    };

    Status check (Arguments& args, const Output& io)
    {
        std::optional<juce::String> model;

        if (! modelOption (args, io, "firmware", model))
            return usage;

        if (const auto wrong = args.leftOver ("firmware check"); wrong.isNotEmpty())
            return usageError (io, wrong, "firmware");

        // The model given, else the one keyboard connected's.
        const auto found = DeviceSelectHelper::getKeyboardNames();
        const auto pid = model.has_value() ? pidOfModel (*model)
                                           : (found.size() == 1 ? (int) Product::pidFromDeviceName (found[0]) : 0);

        if (! isPidInRange (pid))
            return usageError (io, "which model? Connect one keyboard or give --model", "firmware");

        juce::ValueTree catalogue ("firmwares");
        const auto fetched = whileMessageLoopRuns ([pid, &catalogue] { return Product::fetchAvailableFirmwares (pid, catalogue); });

        if (catalogue.getNumChildren() == 0 && Product::serverWasUnreachable (fetched))
        {
            // Without the server, the catalogue kept from the last fetch answers, and says when it was fetched.
            juce::Time fetchedOn;

            if (Product::readKeptCatalogue (pid, catalogue, fetchedOn).failed() || catalogue.getNumChildren() == 0)
                return io.error (fetched.getErrorMessage() + " No catalogue has been kept from an earlier connection."), failed;

            io.line (fetched.getErrorMessage() + " From the catalogue kept on " + fetchedOn.formatted ("%Y-%m-%d %H:%M") + ":");
        }

        if (catalogue.getNumChildren() == 0)
            return io.error (fetched.failed() ? fetched.getErrorMessage() : juce::String ("The catalogue has no firmware for this model.")), failed;

        for (const auto& kept : FirmwareCache::findImages (pid))
            io.line ("Kept for use without a connection: " + kept.describe() + " (" + kept.fileName + ")");

        const auto newest = catalogue.getChild (FirmwareVersion::newestIn (catalogue));
        io.line (Product::getName ((Product::PID) pid) + ": newest firmware " + newest["version"].toString() + ", file "
                 + juce::File::createFileWithoutCheckingPath ("/" + newest["fw"].toString()).getFileName());
        return done;
    }

    Status write (Arguments& args, const Output& io)
    {
        bool missing = false;
        const auto port = args.option ("--port", missing);
        std::optional<juce::String> model;

        if (! modelOption (args, io, "firmware", model))
            return usage;

        const auto yes = args.flag ("--yes");
        const auto imageName = args.next();

        if (const auto wrong = args.leftOver ("firmware write"); wrong.isNotEmpty())
            return usageError (io, wrong, "firmware");

        // Without an image the newest comes from the server, or from what was kept of it.
        const auto fromServer = imageName.isEmpty();
        const auto image = fromServer ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (imageName);

        // The image is read and checked before anything is asked of the keyboard.
        if (! fromServer)
        {
            juce::MemoryBlock bytes;
            const auto read = FirmwareImage::read (image, bytes);

            if (read.failed())
                return io.error (read.getErrorMessage()), failed;
        }

        auto status = failed;
        const auto chosen = chooseTarget (port, model, io, status);

        if (! chosen.has_value())
            return status;

        const auto target = chosen->port;
        const auto pid = chosen->pid;

        if (! fromServer && ! isValidFmwName (image.getFileNameWithoutExtension().toLowerCase().trim(), (unsigned int) pid))
            return io.error ("Not the matching firmware! The name " + image.getFileName().quoted() + " is not one of a firmware image for "
                             + Product::getName ((Product::PID) pid) + " (such as tonvela_5s_harmek_iii_v1.07.bin)."), failed;

        if (! yes)
        {
            io.out << "Write " << (fromServer ? juce::String ("the newest firmware") : image.getFileName()) << " to " << target
                   << "? Do not unplug the keyboard while it is written. [y/N] " << std::flush;
            std::string line;
            const auto answer = std::getline (std::cin, line) ? juce::String (line).trim() : juce::String();

            if (! answer.equalsIgnoreCase ("y") && ! answer.equalsIgnoreCase ("yes"))
                return io.line ("Nothing was written."), failed;
        }

        // Ctrl+C, a closed terminal and the system's request to end all stop the write at the
        // next safe point, never in the middle of a block.
        const int stopSignals[] = { SIGINT, SIGTERM, SIGHUP };

        for (const auto number : stopSignals)
            std::signal (number, onInterrupt);

        ConsoleView view (io);
        ConsoleUser user (io, view, target, image);
        const Dialogs::ScopedAnswerer answering (user);
        bool wrote = false;

        {
            ConsoleSession session (pid, fromServer, view);
            ::bAuto = true;
            ::bSerial = false;
            session.doStep1();
            view.endBar();
            wrote = session.getState() == UpgradeSession::State::finished;

            // A unit left in upgrade mode by a failed run is let go, as closing the wizard does.
            session.closeDown();
        }

        for (const auto number : stopSignals)
            std::signal (number, SIG_DFL);

        if (wrote && user.failures.isEmpty() && interrupts == 0)
        {
            io.line ("The firmware was written. Power the keyboard off, wait 5 seconds and turn it on again.");
            return done;
        }

        if (interrupts > 0)
        {
            io.error (wrote ? "The write had ended when it was stopped: the firmware was written whole and the keyboard reset."
                            : "The keyboard was told to leave firmware upgrade mode.");

            // As a shell reports a program ended by the signal: 128 and its number.
            return (Status) (128 + (int) lastSignal);
        }

        if (user.failures.isEmpty())
            io.error ("The firmware was not written.");

        return failed;
    }
}

Status firmware (Arguments& args, const Output& io, Simulation* simulation, const std::optional<juce::String>& url)
{
    const auto what = args.next();

    if (what.isEmpty())
        return usageError (io, "firmware needs check or write", "firmware");

    if (what != "check" && what != "write")
        return usageError (io, "unknown firmware command " + what.quoted() + " (check or write)", "firmware");

    // Only a simulated run asks another server, and only one on this machine.
    std::unique_ptr<FirmwareServer::ScopedAddress> address;

    if (url.has_value())
    {
        if (simulation == nullptr || ! url->startsWith ("http://127.0.0.1:"))
            return usageError (io, "--firmware-url is for --simulate, with a server on http://127.0.0.1:PORT/, not " + url->quoted());

        address = std::make_unique<FirmwareServer::ScopedAddress> (url->endsWithChar ('/') ? *url : *url + "/");
    }

    if (simulation != nullptr)
        simulation->setUpgradeDelayMs (300);

    const auto status = what == "check" ? check (args, io) : write (args, io);

    if (simulation != nullptr && what == "write")
        io.line (simulation->upgradeReport());

    return status;
}

} // namespace cli
