// tonsel-cli: the editor's mappings and the firmware upgrade from a command line, with or
// without a display.

#include "CliCommon.h"

#include <cerrno>
#include <csignal>
#include <cstring>

int run (int argc, char* argv[], const cli::Output& io);

namespace
{
    const char* const help =
        "Usage: tonsel-cli COMMAND ...\n"
        "\n"
        "Commands:\n"
        "  ports [--json]                                   list the MIDI outputs and inputs\n"
        "  send FILE [--port NAME] [--model MODEL]          send a mapping file to a keyboard\n"
        "  export MODE FILE                                 write a mode's factory map as a mapping file\n"
        "  show FILE                                        print a mapping file as the editor shows it\n"
        "  monitor [--port NAME] [--mode MODE | --file FILE] [--json]\n"
        "                                                   print what the keyboard sends, control by control\n"
        "  firmware check [--model MODEL]                   the newest firmware for a model\n"
        "  firmware write [IMAGE] [--port NAME] [--model MODEL] [--yes]\n"
        "                                                   write a firmware image (or the newest) to a keyboard\n"
        "\n"
        "MODEL is 3S, 4S, 5S, 6S or 8S. MODE is 0 to 10 or a mode's name, such as \"Logic Pro\".\n"
        "NAME is a port's name, its client:port address, or a part of one port's name.\n"
        "Options may stand before or after the command.\n"
        "--help after a command explains it; --version prints the version.\n"
        "Exit status: 0 done, 1 the task failed (or its output could not be written), 2 the command\n"
        "line was wrong; a write stopped by Ctrl+C, SIGTERM or SIGHUP exits 130, 143 or 129 once\n"
        "the keyboard is in a safe state.\n";

    // Only in a developer's build of the tool.
    const char* const simulationHelp =
        "\n"
        "--simulate [MODEL] works with a simulated keyboard (5S unless given) inside the program;\n"
        "--firmware-url URL then names the firmware server (on this machine) to ask, and\n"
        "--simulate-fault no-block-reply makes the keyboard leave its second block unanswered.\n";

    const char* helpOf (const juce::String& command)
    {
        if (command == "ports")     return "tonsel-cli ports [--json]\n  The MIDI outputs and inputs, each with the model its name gives, marking keyboards\n  in normal operation and units in firmware-upgrade mode. --json prints one JSON object.\n";
        if (command == "send")      return "tonsel-cli send FILE [--port NAME] [--model MODEL]\n  Loads the mapping file as the editor's Load File does and sends it to the keyboard:\n  the named port, or the one keyboard connected. The model comes from --model, else\n  from the port's name. The editor's settings are not touched.\n";
        if (command == "export")    return "tonsel-cli export MODE FILE\n  Writes the factory map of a mode (0 to 10 or its name) as a mapping file.\n";
        if (command == "show")      return "tonsel-cli show FILE\n  Prints the map of a mapping file: every control with what the editor's boxes show.\n";
        if (command == "monitor")   return "tonsel-cli monitor [--port NAME] [--mode MODE | --file FILE] [--json]\n  Listens to the keyboard (the named port, or the one connected) and prints each message\n  with the control the editor would select for it, matched in MODE or in the map of FILE\n  (the factory Cubase map otherwise), until Ctrl+C. A keyboard unplugged and plugged back\n  is listened to again. --json prints one JSON object a line.\n";
        if (command == "firmware")  return "tonsel-cli firmware check [--model MODEL]\n  Asks the firmware catalogue for the newest version for the model. When the server\n  cannot be reached, answers from the catalogue kept from the last fetch, and says so.\n"
                                           "tonsel-cli firmware write [IMAGE] [--port NAME] [--model MODEL] [--yes]\n  Writes a firmware image to the keyboard as the upgrader's steps 3 to 5 do; asks first\n  unless --yes. Without IMAGE it downloads the newest version from the server, or, when\n  the server cannot be reached, writes the newest image kept from an earlier download\n  (its bytes checked first), and says so. The whole image is in memory and checked (a\n  regular file of 512 bytes up to 2 MiB, named for the model) before the keyboard is asked\n  anything, and exactly those bytes are written. Ctrl+C, SIGTERM and SIGHUP stop at the\n  next safe point: before the erase nothing is written, a download is dropped at once, a\n  write stops between blocks. Output that goes away never stops a write.\n"
                                           "Downloads are kept in $XDG_CACHE_HOME/Orvik/Tonsel/firmware (~/.cache/...), two per model.\n";
        return nullptr;
    }
}

namespace
{
    /** What the command ends with once its output has gone where it was sent: output that could
        not be written (a full disk, a closed pipe) fails a command that had done its task. */
    int withOutputChecked (const cli::Output& io, int status)
    {
        errno = 0;
        io.out.flush();

        if (io.out.good())
        {
            io.err.flush();
            return status == cli::done && ! io.err.good() ? (int) cli::failed : status;
        }

        const auto why = io.lostErrno != 0 ? io.lostErrno : errno;
        io.error ("the output could not be written" + (why != 0 ? ": " + juce::String (std::strerror (why)).toLowerCase() : juce::String())
                  + ".");
        return status == cli::done ? (int) cli::failed : status;
    }
}

int main (int argc, char* argv[])
{
    // A closed pipe is an error to report, never a reason to die: the firmware write goes on to
    // its end whatever happens to its output.
    std::signal (SIGPIPE, SIG_IGN);

    // A firmware command is never ended by a stop, from its first instant: it stops where it
    // is safe to.
    std::optional<cli::ScopedStopSignals> stopSignals;

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "firmware") == 0 && ! stopSignals.has_value())
            stopSignals.emplace();

    const cli::Output io { std::cout, std::cerr };
    return withOutputChecked (io, run (argc, argv, io));
}

int run (int argc, char* argv[], const cli::Output& io)
{
    cli::Arguments args;

    for (int i = 1; i < argc; ++i)
        args.words.add (juce::String::fromUTF8 (argv[i]));

    if (args.flag ("--version"))
    {
        io.line ("tonsel-cli " + juce::String (VASK_VERSION));
        return cli::done;
    }

    const auto wantsHelp = args.flag ("--help") || args.flag ("-h");

    // The options of the whole tool, taken out wherever they stand, before or after the command.
    // --simulate takes an optional model right after it.
    int simulated = 0;

    if (const auto simulateAt = args.words.indexOf ("--simulate"); simulateAt >= 0)
    {
        if (! cli::canSimulate())
            return cli::usageError (io, "--simulate is in a developer's build of the tool only (tonsel-cli-dev)");

        const auto model = args.words[simulateAt + 1];
        simulated = cli::pidOfModel (model);

        if (simulated == 0 && model.matchesWildcard ("*[0-9][sS]", true) && model.containsOnly ("0123456789sS"))
            return cli::usageError (io, "there is no model " + model.quoted() + " (--simulate takes 3S, 4S, 5S, 6S or 8S)");

        args.words.removeRange (simulateAt, simulated != 0 ? 2 : 1);

        if (simulated == 0)
            simulated = 135;
    }

    // What the simulated keyboard does wrong, to try the failures (with --simulate).
    bool missing = false;
    const auto fault = args.option ("--simulate-fault", missing);

    if (missing || (fault.has_value() && (simulated == 0 || *fault != "no-block-reply")))
        return cli::usageError (io, "--simulate-fault takes no-block-reply, with --simulate");

    const auto firmwareUrl = args.option ("--firmware-url", missing);

    if (missing)
        return cli::usageError (io, "--firmware-url needs a value");

    const auto command = args.next();

    if (wantsHelp)
    {
        if (command.isEmpty())
            io.out << help << (cli::canSimulate() ? simulationHelp : "");
        else if (auto* text = helpOf (command))
            io.out << text;
        else
            return cli::usageError (io, "unknown command " + command.quoted());

        return cli::done;
    }

    if (command.isEmpty())
        return cli::usageError (io, "no command given");

    if (helpOf (command) == nullptr)
        return cli::usageError (io, "unknown command " + command.quoted());

    if (firmwareUrl.has_value() && command != "firmware")
        return cli::usageError (io, "--firmware-url is for the firmware commands");

    juce::ScopedJuceInitialiser_GUI juce;
    initValueNameTables();

    const auto simulation = simulated != 0 ? cli::makeSimulation (simulated, fault.has_value()) : nullptr;

    cli::Status status = cli::usage;

    if (command == "ports")             status = cli::ports (args, io);
    else if (command == "send")         status = cli::send (args, io, simulation.get());
    else if (command == "export")       status = cli::exportMap (args, io);
    else if (command == "show")         status = cli::show (args, io);
    else if (command == "firmware")     status = cli::firmware (args, io, simulation.get(), firmwareUrl);
    else if (command == "monitor")      status = cli::monitor (args, io);

    if (Zelmo::getInstanceWithoutCreating() != nullptr)
        Zelmo::deleteInstance();

    return status;
}
