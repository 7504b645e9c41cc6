// tonsel-cli: the editor's mappings and the firmware upgrade from a command line, with or
// without a display.

#include "CliCommon.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#if JUCE_WINDOWS
 #include <fcntl.h>
 #include <io.h>
#endif
#include <cstring>
#include <unistd.h>
#include <functional>
#include <vector>

namespace
{
    using cli::Arguments;
    using cli::Output;
    using cli::Status;

    /** What every command gets besides its words. */
    struct Context
    {
        ProgramContext& program;
        // Null unless --simulate was given. It borrows the object that run() owns, so it is good
        // only while the command runs.
        cli::Simulation* simulation = nullptr;
        // Reaches only the firmware command, because run() turns the option away for the others
        // before a Context is made.
        std::optional<juce::String> firmwareUrl;
    };

    /** One command of the tool: its name, the options it takes, its line in the tool's help,
        its own help (where MODE_NUMBERS stands for the mode numbers of the table of modes),
        and what it does. Help, dispatch and completion all read this table. */
    struct Command
    {
        const char* name;
        // Long spellings, offered by complete() as they stand. The help texts are written out
        // separately, so an option added here appears in no help until synopsis and help name it
        // too.
        juce::StringArray options;
        const char* synopsis;
        const char* summary;
        // Printed raw after the synopsis line, so each text brings its own indentation and its
        // last line break.
        const char* help;
        // The Status returned becomes the exit status of the process, unless withOutputChecked()
        // finds that the output was lost.
        std::function<Status (Arguments&, const Output&, Context&)> run;
    };

    const std::vector<Command>& commands()
    {
        static const std::vector<Command> table {
            { "ports", { "--json" }, "ports [-j|--json]", "list the MIDI outputs and inputs, with their client:port addresses",
              "  The MIDI outputs and inputs, each with its client:port address (as aconnect -l prints\n"
              "  it), the model its name gives, and whether it is a keyboard in normal operation or a\n"
              "  unit in firmware-upgrade mode. --json prints one JSON object.\n",
              [] (Arguments& a, const Output& io, Context&) { return cli::ports (a, io); } },
            { "send", { "--port", "--model", "--dry-run", "--json" }, "send FILE [-p PORT] [-m MODEL] [-n|--dry-run] [-j|--json]",
              "send a mapping file to a keyboard",
              "  Loads the mapping file (- for standard input) as the editor's Load File does and sends\n"
              "  it to the keyboard: the named port, or the one keyboard connected. The model comes from\n"
              "  --model, else from the port's name. The editor's settings are not touched. What the\n"
              "  file says that is not taken as it stands is said as a warning (see check).\n"
              "  --dry-run reads and checks everything and prints the bytes that would be sent, in\n"
              "  hexadecimal, without opening the keyboard. --json prints what was sent (or would be)\n"
              "  as one JSON object (tonsel-cli(1) gives its shape).\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::send (c.program, a, io, c.simulation); } },
            { "export", { "--saved" }, "export [--saved] MODE FILE", "write a mode's factory map, or the editor's, as a mapping file",
              "  Writes the factory map of a mode (MODE_NUMBERS or its name) as a mapping file; - writes it\n"
              "  to standard output. --saved writes the map the editor keeps for the mode instead, read\n"
              "  from the editor's settings as the editor reads them at its start (the settings are never\n"
              "  changed); before the editor has kept any, that is the factory map, and the tool says so.\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::exportMap (c.program, a, io); } },
            { "show", { "--json" }, "show FILE [-j|--json]", "print a mapping file as the editor shows it",
              "  Prints the map of a mapping file (- for standard input): every control with what the\n"
              "  editor's boxes show. --json prints one JSON object (tonsel-cli(1) gives its shape).\n"
              "  What the file says that is not taken as it stands is said as a warning (see check).\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::show (c.program, a, io); } },
            { "check", { "--json" }, "check FILE... [-j|--json]", "say what in mapping files is not read as it stands",
              "  Reads each mapping file (- for standard input) as send and show read it and prints, a line\n"
              "  each, every error (a file that does not load) and every warning: a mode that names no\n"
              "  mode, a number the keyboard does not take and the one used instead, a type that is no\n"
              "  type, a control given twice or one there is not, an attribute nothing reads. Exits 0\n"
              "  when every file is read as it stands, 1 otherwise. --json prints one JSON object\n"
              "  (tonsel-cli(1) gives its shape).\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::check (c.program, a, io); } },
            { "set", {}, "set FILE CONTROL ATTRIBUTE=VALUE... [CONTROL ATTRIBUTE=VALUE...]", "change controls of a mapping file as the editor's boxes do",
              "  Changes controls of the mapping file (- reads standard input and writes standard output)\n"
              "  the way the editor's boxes do, and writes it back whole or not at all. A CONTROL is its\n"
              "  number or the name the editor shows (Play, Sustain pedal, Sus); an ATTRIBUTE its name in\n"
              "  the file or its box's caption (chan or Channel, type or \"Msg Type\", value, curve, octave,\n"
              "  transposition, sustain, clockwise); a VALUE the name its box shows (CC, \"Hold Pedal\",\n"
              "  +2, \"by loosening\") or its number. What the editor would not allow in the file's mode\n"
              "  is refused, named, and the file is left as it was.\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::set (c.program, a, io); } },
            { "backup", { "--json" }, "backup save FILE | backup show BACKUP [-j] | backup export BACKUP MODE FILE",
              "the whole keyboard's backup of the editor: write it, say what it holds, take a mode's map from it",
              "  save: writes every mode's map the editor keeps and its model as a backup file, in the\n"
              "  editor's backup format (its settings are only read; before it keeps any, the factory maps).\n"
              "  show: reads a backup with the editor's checks and prints its model and modes; --json as\n"
              "  one object. export: writes the map of MODE from a backup as a mapping file. - stands for\n"
              "  standard output (save, export's FILE) or standard input (BACKUP).\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::backup (c.program, a, io); } },
            { "monitor", { "--port", "--mode", "--file", "--json" }, "monitor [-p PORT] [--mode MODE | --file FILE] [-j]",
              "print what the keyboard sends, control by control",
              "  Listens to the keyboard (the named port, or the one connected) and prints each message\n"
              "  with the control the editor would select for it, matched in MODE or in the map of FILE\n"
              "  (the factory Cubase map otherwise), until Ctrl+C. A keyboard unplugged and plugged back\n"
              "  is listened to again. --json prints one JSON object a line.\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::monitor (c.program, a, io); } },
            { "firmware", { "--model", "--port", "--yes", "--dry-run", "--json" },
              "firmware check [-m MODEL] [-j] | firmware write [IMAGE] [-p PORT] [-m MODEL] [-y] [-n]",
              "the newest firmware for a model; write an image (or the newest) to a keyboard",
              "  check: asks the firmware catalogue for the newest version for the model. When the server\n"
              "  cannot be reached, answers from the catalogue kept from the last fetch, and says so on\n"
              "  standard error. --json prints one JSON object (tonsel-cli(1) gives its shape).\n"
              "  write: writes a firmware image to the keyboard as the upgrader's steps 3 to 5 do; asks\n"
              "  first on the terminal unless --yes. Without IMAGE it downloads the newest version from\n"
              "  the server, or, when the server cannot be reached, writes the newest image kept from an\n"
              "  earlier download (its bytes checked first), and says so. The whole image is in memory\n"
              "  and checked (a regular file of 512 bytes up to 2 MiB) before the keyboard is asked\n"
              "  anything, and exactly those bytes are written. The image's name must hold \"tonvela\",\n"
              "  two characters, \"s\", one character, \"harmek\", one character, \"iii\" and one more (or\n"
              "  \"vst\" for \"harmek\" and \"iii\"), such as tonvela_5s_harmek_iii_v1.09.bin (the part before\n"
              "  the extension is read); an image named for any of the five models is\n"
              "  taken for each of them, and the question before the write says when the name is another\n"
              "  model's. --dry-run reads and checks everything, prints the image's size, blocks and\n"
              "  SHA-256, and neither asks nor opens the keyboard. Ctrl+C, SIGTERM and SIGHUP stop at the\n"
              "  next safe point: before the erase nothing is written, a download is dropped at once, a\n"
              "  write stops between blocks; a stop once the write is whole exits 0. Output that goes\n"
              "  away never stops a write. Downloads are kept in $XDG_CACHE_HOME/Orvik/Tonsel/firmware\n"
              "  (~/.cache/...), two per model; without a home folder nothing is kept.\n",
              [] (Arguments& a, const Output& io, Context& c) { return cli::firmware (c.program.core, a, io, c.simulation, c.firmwareUrl); } },
        };

        return table;
    }

    // The match is exact and case-sensitive. An empty name gives null just as an unknown one does,
    // so run() tests for emptiness first to word its error.
    const Command* findCommand (const juce::String& name)
    {
        for (const auto& command : commands())
            if (name == command.name)
                return &command;

        return nullptr;
    }

    juce::String toolHelp()
    {
        juce::String text = "Usage: tonsel-cli [-q] COMMAND [OPTION...] [ARGUMENT...]\n\nCommands:\n";

        for (const auto& command : commands())
            text << "  " << command.synopsis << "\n      " << command.summary << "\n";

        text << "\nOptions:\n"
                "  -p, --port PORT    a port's name, its client:port address, or a part of one port's name\n"
                "  -m, --model MODEL  " << orvik::KeyboardModels::shortNamesText() << "\n"
                "      --mode MODE    " << cli::modeNumbers() << " or a mode's name, such as \"Logic Pro\"\n"
                "      --file FILE    a mapping file\n"
                "  -j, --json         JSON output (show, check, send, firmware check: one versioned object)\n"
                "  -n, --dry-run      read and check, print what would be sent, open no keyboard\n"
                "      --saved        export the map the editor keeps, not the factory map\n"
                "  -y, --yes          write without asking\n"
                "  -q, --quiet        say nothing but errors\n"
                "  -h, --help         this help, or a command's (tonsel-cli COMMAND --help)\n"
                "  -V, --version      the version\n"
                "Options may stand before or after the command, as --name VALUE or --name=VALUE, a long\n"
                "one shortened to any beginning no other shares; -- ends the options. Data goes to\n"
                "standard output in one write at the end, everything said to the user to standard error;\n"
                "a command whose reader has gone ends quietly, as the GNU tools do.\n"
                "Exit status: 0 done, 1 the task failed (or its output could not be written), 2 the command\n"
                "line was wrong; a write stopped by Ctrl+C, SIGTERM or SIGHUP exits 130, 143 or 129 once\n"
                "the keyboard is in a safe state (0 when the write was already whole). See tonsel-cli(1)\n"
                "and, for mapping files, tonsel-mapping(5).\n";

        if (cli::canSimulate())
            text << "\n--simulate [MODEL] works with a simulated keyboard (5S unless given) inside the program;\n"
                    "--firmware-url URL then names the firmware server (on this machine) to ask, and\n"
                    "--simulate-fault no-block-reply makes the keyboard leave its second block unanswered.\n";

        return text;
    }

    /** The words a shell (bash, zsh, fish) may complete the last of the given words with, one
        a line: commands, options, modes, models, port names; nothing where a file stands. */
    Status complete (const juce::StringArray& given, const Output& io)
    {
        const auto current = given[given.size() - 1];
        const auto previous = given.size() > 1 ? given[given.size() - 2] : juce::String();
        juce::StringArray candidates;

        juce::String commandName;

        for (int i = 0; i < given.size() - 1 && commandName.isEmpty(); ++i)
            if (findCommand (given[i]) != nullptr)
                commandName = given[i];

        if (previous == "--port" || previous == "-p")
        {
            candidates = orvik::MidiPorts::getOutputNames();
        }
        else if (previous == "--model" || previous == "-m" || previous == "--simulate")
        {
            for (const auto& model : orvik::KeyboardModels::all())
                candidates.add (model.shortName);
        }
        else if (previous == "--mode" || (commandName == "export" && (previous == "export" || previous == "--saved")))
        {
            candidates.addArray (cli::modeNames());
        }
        else if (previous == "--file" || previous == "--firmware-url")
        {
            return cli::done;   // files: bash's own completion
        }
        else if (commandName.isEmpty())
        {
            for (const auto& command : commands())
                candidates.add (command.name);

            candidates.addArray ({ "--help", "--version", "--quiet" });
        }
        else
        {
            if (commandName == "firmware" && previous == "firmware")
            {
                candidates.addArray ({ "check", "write" });
            }
            else if (current.startsWith ("-") || commandName == "ports" || commandName == "monitor")
            {
                candidates.addArray (findCommand (commandName)->options);
                candidates.add ("--help");
            }
            else
            {
                return cli::done;   // a file: the shell's own completion
            }
        }

        for (const auto& candidate : candidates)
            if (candidate.startsWith (current))
                io.out << candidate << "\n";

        return cli::done;
    }

    // Declared here because main() calls it before its definition. Unnamed namespaces in one
    // source file are the same namespace, so the definition at the end matches this.
    int run (int argc, char* argv[], const Output& io);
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

        // A reader that went away (head, grep -q) ends the command as it ends the GNU tools:
        // quietly, by the signal a closed pipe sends.
        if (why == EPIPE || cli::Output::readerGone())
        {
           #ifdef SIGPIPE
            std::signal (SIGPIPE, SIG_DFL);
            std::raise (SIGPIPE);
           #else
            return (int) cli::failed;      // no such signal here: the failure, without a word
           #endif
        }

        io.error ("the output could not be written" + (why != 0 ? ": " + juce::String (std::strerror (why)).toLowerCase() : juce::String())
                  + ".");
        return status == cli::done ? (int) cli::failed : status;
    }
}

int main (int argc, char* argv[])
{
    // A closed pipe is an error to report, never a reason to die: the firmware write goes on to
    // its end whatever happens to its output.
   #ifdef SIGPIPE
    std::signal (SIGPIPE, SIG_IGN);
   #endif

   #if JUCE_WINDOWS
    // Files named "-" are the standard streams byte for byte, as on other systems: no line
    // ends turned into CR LF on the way out, nor a Ctrl+Z taken for the end on the way in.
    _setmode (_fileno (stdin), _O_BINARY);
    _setmode (_fileno (stdout), _O_BINARY);
   #endif

    // A firmware command is never ended by a stop, from its first instant: it stops where it
    // is safe to.
    std::optional<cli::ScopedStopSignals> stopSignals;

    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "firmware") == 0 && ! stopSignals.has_value())
            stopSignals.emplace();

    // Data leaves in one write at the end, as cat writes a small file; a terminal sees each
    // line as it comes.
    static char outputBuffer[1 << 20];

    if (::isatty (STDOUT_FILENO) == 0)
        std::setvbuf (stdout, outputBuffer, _IOFBF, sizeof (outputBuffer));

    const cli::Output io { std::cout, std::cerr };
    return withOutputChecked (io, run (argc, argv, io));
}

namespace
{
int run (int argc, char* argv[], const Output& io)
{
    // What the tool holds for its run, made before anything reads it and ended while the
    // framework still runs (its timers, its MIDI and its connections end with it).
    const juce::ScopedJuceInitialiser_GUI framework;
    ProgramContext program;
    juce::StringArray words;

    for (int i = 1; i < argc; ++i)
        words.add (orvik::SafeXml::textOfBytes (argv[i]));

    // What bash's completion asks: the words of the line up to the one being completed.
    if (words[0] == "--complete")
    {
        words.remove (0);

        if (words.isEmpty())
            words.add ({});

        const juce::ScopedJuceInitialiser_GUI juce;
        initValueNameTables();

        // The developer's build completes the simulated keyboard's ports on a --simulate line.
        const auto simulation = words.contains ("--simulate") && cli::canSimulate() ? cli::makeSimulation (135, false) : nullptr;
        return complete (words, io);
    }

    Arguments args;

    if (const auto wrong = args.parse (words); wrong.isNotEmpty())
        return cli::usageError (io, wrong);

    if (args.flag ("--version"))
    {
        io.line ("tonsel-cli " + juce::String (VASK_PACKAGE_VERSION));
        return cli::done;
    }

    const auto wantsHelp = args.flag ("--help");
    io.quiet = args.flag ("--quiet");

    // The options of the whole tool, taken out wherever they stand, before or after the command.
    int simulated = 0;

    if (const auto model = args.optionWithOptionalValue ("--simulate"))
    {
        if (! cli::canSimulate())
            return cli::usageError (io, "--simulate is in a developer's build of the tool only (tonsel-cli-dev)");

        simulated = model->isEmpty() ? 135 : cli::pidOfModel (*model);

        if (simulated == 0)
            return cli::usageError (io, "there is no model " + cli::echoed (*model) + " (--simulate takes " + orvik::KeyboardModels::shortNamesText() + ")");
    }

    // What the simulated keyboard does wrong, to try the failures (with --simulate).
    const auto fault = args.option ("--simulate-fault");

    if (fault.has_value() && (simulated == 0 || *fault != "no-block-reply"))
        return cli::usageError (io, "--simulate-fault takes no-block-reply, with --simulate");

    const auto reportFile = args.option ("--simulate-report");

    if (reportFile.has_value() && simulated == 0)
        return cli::usageError (io, "--simulate-report is for --simulate");

    const auto firmwareUrl = args.option ("--firmware-url");
    const auto commandName = args.next();
    const auto* command = findCommand (commandName);

    if (wantsHelp)
    {
        if (commandName.isEmpty())
            io.out << toolHelp();
        else if (command != nullptr)
            io.out << "tonsel-cli " << command->synopsis << "\n" << juce::String (command->help).replace ("MODE_NUMBERS", cli::modeNumbers());
        else
            return cli::usageError (io, "unknown command " + cli::echoed (commandName));

        return cli::done;
    }

    // Before a command, an option the tool does not know (or one without its value) is what is wrong.
    if (commandName.isEmpty())
        return cli::usageError (io, args.leftOver ({}).isNotEmpty() ? args.leftOver ({}) : juce::String ("no command given"));

    if (command == nullptr)
        return cli::usageError (io, "unknown command " + cli::echoed (commandName));

    if (firmwareUrl.has_value() && commandName != "firmware")
        return cli::usageError (io, "--firmware-url is for the firmware commands");

    const juce::ScopedJuceInitialiser_GUI juce;
    initValueNameTables();

    const auto simulation = simulated != 0 ? cli::makeSimulation (simulated, fault.has_value()) : nullptr;

    if (simulation != nullptr)
        simulation->quiet = io.quiet;

    if (simulation != nullptr && reportFile.has_value())
        simulation->reportFile = juce::File::getCurrentWorkingDirectory().getChildFile (*reportFile);

    Context context { program, simulation.get(), firmwareUrl };
    return command->run (args, io, context);
}
}
