#pragma once

#include "tonsel.h"
#include "Keyboards.h"
#include "MappingFindings.h"

#include <orvik_firmware/orvik_firmware.h>

#include <cerrno>
#include <csignal>
#include <iterator>
#include <iostream>
#include <optional>

namespace cli
{

/** Exit statuses: the task was done, the task failed, the command line was wrong. */
enum Status : int { done = 0, failed = 1, usage = 2 };

/** A command line read as getopt_long reads one: "--name value" and "--name=value", short
    options ("-p PORT", "-pPORT", "-yq"), "--" ending the options; options may stand anywhere.
    The commands take out what they know; whatever is left is an error to report. */
struct Arguments
{
    /** Reads the words after the program's name; a usage error's text, or empty. */
    juce::String parse (const juce::StringArray& argv);

    /** Takes "--name" out, every time it is given; true when it was there. */
    bool flag (const juce::String& name);

    /** Takes "--name VALUE" out; nothing when it is absent. Given more than once, the last
        value counts; for --port, whose values pick a keyboard to write to, differing values are
        refused. A missing or empty value is reported by leftOver(). */
    std::optional<juce::String> option (const juce::String& name);

    /** An option whose value may be left out ("--simulate [MODEL]"): the value, or an empty
        text when it was given without one; nothing when it is absent. */
    std::optional<juce::String> optionWithOptionalValue (const juce::String& name);

    /** The next operand (a word that is neither an option nor an option's value), taken out;
        empty when there is none. */
    juce::String next();

    /** What is wrong with the words a command left: an option without its value or with an
        empty one, a repeated --port, an unknown option, an extra argument; empty when nothing is. */
    juce::String leftOver (const juce::String& command) const;

    /** The options the tool knows: long name, short letter (0 for none), whether it takes a value. */
    struct OptionSpec
    {
        const char* name;
        char letter;
        bool takesValue;
    };

    static const std::vector<OptionSpec>& options();

private:
    enum class Kind { option, value, operand };

    struct Word
    {
        juce::String text;
        Kind kind;
    };

    std::vector<Word> words;
    juce::String problem;
};

/** Where the tool writes; tests read both. */
struct Output
{
    std::ostream& out;
    std::ostream& err;

    /** -q: only errors are said. */
    mutable bool quiet = false;

    /** The system's reason when standard output first failed (0 while it has not). */
    mutable int lostErrno = 0;

    /** Data, on standard output, kept in its buffer: what a command prints leaves in one
        write at its end (or at record()), so a reader that stops early finds it whole. */
    void line (const juce::String& text) const
    {
        errno = 0;
        out << printable (text) << '\n';
        noteLoss();
    }

    /** A record of a stream of data (a message monitor heard): written out at once. */
    void record (const juce::String& text) const
    {
        line (text);
        errno = 0;
        out.flush();
        noteLoss();
    }

    void noteLoss() const
    {
        if (! out.good() && lostErrno == 0)
            lostErrno = errno;
    }

    /** What is said to the user, on standard error; nothing with -q. */
    void say (const juce::String& text) const           { if (! quiet) err << printable (text) << std::endl; }

    /** A warning, on standard error; nothing with -q. */
    void warning (const juce::String& text) const       { if (! quiet) err << "tonsel-cli: warning: " << printable (sentence (text)) << std::endl; }

    /** An error, on standard error, whatever -q says. */
    void error (const juce::String& text) const         { err << "tonsel-cli: " << printable (sentence (text)) << std::endl; }

    /** The text as one sentence: ending in a full stop unless it ends in one already, or in a
        colon before a list. */
    static juce::String sentence (const juce::String& text)
    {
        const auto trimmed = text.trimEnd();
        return trimmed.isEmpty() || juce::String (".!?:").containsChar (trimmed.getLastCharacter()) ? trimmed : trimmed + ".";
    }

    /** Whether standard output is a pipe nobody reads any more. */
    static bool readerGone();

    /** The text as a terminal may show it: control characters (an escape sequence in a file's
        or port's name) escaped as \xNN; line breaks and tabs stay. */
    static juce::String printable (const juce::String& text);
};

/** A text on one line: line breaks, tabs and every other control character as \xNN. */
inline juce::String oneLine (const juce::String& text)
{
    juce::String shown;

    for (auto c : text)
        shown << (c < 0x20 ? "\\x" + juce::String::toHexString ((int) c).paddedLeft ('0', 2) : juce::String::charToString (c));

    return shown;
}

/** A value from the command line, quoted, as messages echo it: on one line (line breaks and
    tabs escaped as \xNN, as every control character is), a long one cut to its first 60
    characters and its length. */
inline juce::String echoed (const juce::String& value)
{
    const auto cut = value.length() <= 60 ? value : value.substring (0, 60) + "...";
    return oneLine (cut).quoted() + (value.length() > 60 ? " (" + juce::String (value.length()) + " characters)" : juce::String());
}

/** Says what was wrong with the command line, in one line naming it, with a hint to the
    help of the command (or of the tool); the usage status. */
Status usageError (const Output& io, const juce::String& what, const juce::String& command = {});

using ::pidOfModel;

using ::modeOf;
using ::modeNumbers;
using ::modeNames;

/** Says that the text names no mode, and what does. */
juce::String noSuchMode (const juce::String& text);

/** The keyboard a command works with: its port and its product number. */
struct Target
{
    juce::String port;
    int pid = 0;
};

/** Reads --model; false (after saying why) when it names no model. */
bool modelOption (Arguments& args, const Output& io, const juce::String& command, std::optional<juce::String>& model);

/** The output a --port value names: the name itself, the system's client:port address, or a
    part of one name only (letter case aside). Empty, after saying why, when it names none or
    several; the status says which. */
juce::String resolvePort (const juce::String& given, const Output& io, Status& status);

/** The named port, or the one keyboard connected; the product from --model, else from the
    port's name. When there is none to take, says why and sets the status. */
std::optional<Target> chooseTarget (const std::optional<juce::String>& port, const std::optional<juce::String>& model,
                                    const Output& io, Status& status);

/** Ctrl+C, a closed terminal and the system's request to end (SIGINT, SIGHUP, SIGTERM) stop
    the firmware commands at their next safe point while this lives, never by ending the
    process: before the keyboard is asked anything, nothing is sent to it; during the write,
    after the block under way. A wait for the user's answer is cut short (the read is not
    restarted), so the stop is taken at once there too. */
struct ScopedStopSignals
{
    ScopedStopSignals();
    ~ScopedStopSignals();

private:
   #if ! JUCE_WINDOWS
    static constexpr int numbers[] = { SIGINT, SIGTERM, SIGHUP };
    struct sigaction previous[std::size (numbers)] {};
   #endif
    JUCE_DECLARE_NON_COPYABLE (ScopedStopSignals)
};

/** Asks on the terminal (whatever standard input and output are) and reads one line of
    answer; nothing when there is no terminal. A stop cuts the wait short. */
std::optional<juce::String> askOnTerminal (const juce::String& question);

/** Whether standard error is a terminal (a console on Windows). */
bool standardErrorIsTerminal();

/** Whether a stop was asked for since the program started. */
bool stopAsked();

/** As a shell reports a program ended by the signal that asked for the stop: 128 and its number. */
Status stoppedStatus();

/** The simulated keyboard of --simulate, on a MIDI service of its own that the tool uses
    while this lives. Only a developer's build of the tool carries it (tonsel-cli-dev); the
    shipped tool holds none of the simulation. */
struct Simulation
{
    virtual ~Simulation() = default;

    /** The keyboard answers an upgrade request after this long. */
    virtual void setUpgradeDelayMs (int ms) = 0;

    /** "The simulated keyboard took mode N: <bytes>" for the last mapping it took, or nothing. */
    virtual juce::String mappingReport() const = 0;

    /** How a firmware write went on the keyboard's side: blocks, reset, deviations, requests. */
    virtual juce::String upgradeReport() const = 0;

    /** "The transfer's scheduling: real-time (...)": what the system gave the thread of the last paced
        transfer, so a run shows whether the pauses had the real-time class behind them. */
    static juce::String schedulingReport()
    {
        return "The transfer's scheduling: " + orvik::ScopedTransferScheduling::lastDescription();
    }

    /** Tells a report on standard error (not with -q, which keeps only errors), and appends
        it to the file --simulate-report names (where it survives output that went away). */
    void report (const juce::String& text) const
    {
        if (! quiet)
            std::cerr << text << std::endl;

        if (reportFile != juce::File())
            reportFile.appendText (text + "\n");
    }

    juce::File reportFile;
    bool quiet = false;
};

/** A simulated keyboard of the model (leaving its second firmware block unanswered when
    asked), or nothing in the shipped tool. */
std::unique_ptr<Simulation> makeSimulation (int pid, bool leaveSecondBlockUnanswered);

/** Whether this build of the tool has --simulate. */
bool canSimulate();

/** Loads a mapping file into the workspace as Load File does; "-" reads standard input.
    What the load took otherwise than the file says goes into findings, when given. */
juce::Result openMappingNamed (Zelmo& workspace, const juce::String& name, std::vector<MappingFinding>* findings = nullptr);

/** openMappingNamed, with every finding said as a warning naming the file. */
juce::Result openMappingWarning (Zelmo& workspace, const juce::String& name, const Output& io);

/** A workspace of the tool on its context: the factory maps, never saved to the editor's
    settings. */
std::unique_ptr<Zelmo> toolWorkspace (ProgramContext&);

Status ports (Arguments&, const Output&);
Status send (ProgramContext&, Arguments&, const Output&, Simulation*);
Status exportMap (ProgramContext&, Arguments&, const Output&);
Status show (ProgramContext&, Arguments&, const Output&);
Status check (ProgramContext&, Arguments&, const Output&);
Status set (ProgramContext&, Arguments&, const Output&);
Status backup (ProgramContext&, Arguments&, const Output&);

/** A file's bytes ("-": standard input's), read as every file from outside is, within the limit. */
juce::Result readFileOrStandardInput (const juce::String& name, juce::MemoryBlock& bytes, size_t maxBytes, const juce::String& what);

/** Takes the maps the editor keeps (its settings, only read) into the workspace; an error's
    text, or empty, with a note of where they came from. */
juce::String takeSavedMaps (Zelmo& workspace, juce::String& note);
Status firmware (orvik::Context&, Arguments&, const Output&, Simulation*, const std::optional<juce::String>& firmwareUrl);
Status monitor (ProgramContext&, Arguments&, const Output&);

} // namespace cli
