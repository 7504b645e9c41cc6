// ports, send, export, show and check: the editor's model, files and transfer from a command line.

#include "CliCommon.h"
#include "AttributeBoxes.h"
#include "Panel.h"

#if ! JUCE_WINDOWS
 #include <poll.h>
#endif
#include <unistd.h>

namespace cli
{

//==============================================================================
const std::vector<Arguments::OptionSpec>& Arguments::options()
{
    // Each row gives the full name, the short letter (0 for none) and whether a value must follow.
    // --simulate is marked as taking none because its value is optional, which parse handles by
    // name. The table is a function static, so the pointers that findOption and findLetter return
    // into it stay valid until the program ends.
    static const std::vector<OptionSpec> table {
        { "--port", 'p', true },  { "--model", 'm', true }, { "--mode", 0, true },   { "--file", 0, true },
        { "--json", 'j', false }, { "--yes", 'y', false },  { "--quiet", 'q', false }, { "--help", 'h', false },
        { "--version", 'V', false }, { "--simulate", 0, false }, { "--simulate-fault", 0, true }, { "--simulate-report", 0, true },
        { "--firmware-url", 0, true }, { "--dry-run", 'n', false }, { "--saved", 0, false } };
    return table;
}

namespace
{
    /** The option a long name stands for as getopt_long takes it: the option of that name, or
        the one option it is the beginning of. Several: their names, for the message. */
    const Arguments::OptionSpec* findOption (const juce::String& name, juce::StringArray* several = nullptr)
    {
        const Arguments::OptionSpec* found = nullptr;
        juce::StringArray candidates;

        for (const auto& spec : Arguments::options())
        {
            // An exact name wins at once, whatever candidates were gathered before it. Without
            // this, "--mode" would be ambiguous with "--model", and "--simulate" with
            // "--simulate-fault" and "--simulate-report".
            if (name == spec.name)
                return &spec;

            // The length test keeps a bare "--" from being the beginning of every option. It also
            // keeps out the two-character names, such as "-x", that parse stores for unknown
            // letters and leftOver looks up again.
            if (name.length() > 2 && juce::String (spec.name).startsWith (name))
            {
                found = &spec;
                candidates.add (spec.name);
            }
        }

        // "--mod" begins both "--model" and "--mode", so it gives a null result with both names in
        // several. A caller that passes no list cannot tell this from an unknown option.
        if (candidates.size() > 1)
        {
            if (several != nullptr)
                *several = candidates;

            return nullptr;
        }

        return found;
    }

    const Arguments::OptionSpec* findLetter (juce::juce_wchar letter)
    {
        // Options without a short form hold 0 as their letter and are skipped, so a zero character
        // cannot match one of them.
        for (const auto& spec : Arguments::options())
            if (spec.letter != 0 && (juce::juce_wchar) spec.letter == letter)
                return &spec;

        return nullptr;
    }

    /** A word --simulate takes as its model: digits and an S, such as "5S" (or "9S", to be refused). */
    bool looksLikeModel (const juce::String& word)
    {
        // Two characters at least are needed, since a lone "S" would leave an empty text, and an
        // empty text counts as containing only digits. "5S" and "5s" leave "5" and pass; "sends"
        // leaves "send" and does not.
        return word.length() >= 2 && word.getLastCharacter() == 'S' || (word.length() >= 2 && word.getLastCharacter() == 's')
                   ? word.dropLastCharacters (1).containsOnly ("0123456789") : false;
    }
}

// Turns the command line into tagged words that flag, option and next later take out one by one. A
// value is stored directly after its option, and those methods rely on that. For example "-yp Keys
// map" becomes option --yes, option --port, value Keys, operand map. The result is an error text,
// or empty when the line could be split; an unknown option is no error here but stays in the list
// for leftOver to name.
juce::String Arguments::parse (const juce::StringArray& argv)
{
    words.clear();
    bool optionsEnded = false;

    for (int i = 0; i < argv.size(); ++i)
    {
        const auto& word = argv[i];

        // A lone "-" is an operand, because the commands use it for standard input or output.
        // After "--", words that begin with a dash are operands too, which lets a file have such a
        // name.
        if (optionsEnded || word == "-" || ! word.startsWith ("-"))
        {
            words.push_back ({ word, Kind::operand });
            continue;
        }

        if (word == "--")
        {
            optionsEnded = true;
            continue;
        }

        if (word.startsWith ("--"))
        {
            // The split is at the first "=", so "--port=a=b" gives the name --port and the value
            // "a=b".
            const auto hasValue = word.containsChar ('=');
            const auto given = hasValue ? word.upToFirstOccurrenceOf ("=", false, false) : word;
            juce::StringArray several;
            const auto* spec = findOption (given, &several);

            if (! several.isEmpty())
                return "option " + echoed (given) + " is ambiguous (" + several.joinIntoString (", ") + ")";

            // The full name is stored even when a shortened one was typed: "--js" becomes
            // "--json". flag and option compare whole names and would otherwise miss it.
            const auto name = spec != nullptr ? juce::String (spec->name) : given;
            words.push_back ({ name, Kind::option });

            // An unknown option ends here without a value, even when one was joined to it by "=".
            // The word after it is then read on its own.
            if (spec == nullptr)
                continue;

            if (hasValue)
            {
                // "--json=1" is refused here, while "--simulate=5S" passes although the table says
                // that --simulate takes no value.
                if (! spec->takesValue && name != "--simulate")
                    return name + " takes no value";

                words.push_back ({ word.fromFirstOccurrenceOf ("=", false, false), Kind::value });
            }
            else if (spec->takesValue && i + 1 < argv.size())
            {
                // The next word is taken whatever it looks like, so "--file -" works and a value
                // may begin with a dash. When the line ends first, no value word is stored, and
                // option or leftOver reports the lack.
                words.push_back ({ argv[++i], Kind::value });
            }
            else if (name == "--simulate" && i + 1 < argv.size() && looksLikeModel (argv[i + 1]))
            {
                // The next word belongs to --simulate only if it has the form of a model. In
                // "--simulate 5S ports" it takes "5S"; in "--simulate ports" the word stays an
                // operand and can be the command.
                words.push_back ({ argv[++i], Kind::value });
            }

            continue;
        }

        // Short options, bundled as "-yq"; one that takes a value takes the rest of the word, or the next.
        for (int j = 1; j < word.length(); ++j)
        {
            // Index 0 is the dash, so the letters start at 1. Bundled letters are stored under
            // their long names, so later code need not know which form was typed.
            const auto* spec = findLetter (word[j]);

            if (spec == nullptr)
            {
                // An unknown letter ends the word, since it can't be known whether the rest would
                // be its value. "-yxq" stores --yes and "-x", and the q is not looked at.
                words.push_back ({ "-" + juce::String::charToString (word[j]), Kind::option });
                break;
            }

            words.push_back ({ spec->name, Kind::option });

            if (spec->takesValue)
            {
                // "-pKeys" takes "Keys" from the same word and "-p Keys" takes the next one.
                // Either way the word is finished, so letters after a value option are part of its
                // value and not further options.
                if (j + 1 < word.length())
                    words.push_back ({ word.substring (j + 1), Kind::value });
                else if (i + 1 < argv.size())
                    words.push_back ({ argv[++i], Kind::value });

                break;
            }
        }
    }

    return {};
}

// Takes out every occurrence of the option and tells whether there was one, so repeating a flag is
// harmless. Removal matters as much as the answer: what stays in the list is what leftOver
// complains about.
bool Arguments::flag (const juce::String& name)
{
    bool given = false;

    for (auto it = words.begin(); it != words.end();)
    {
        if (it->kind == Kind::option && it->text == name)
        {
            given = true;
            // erase returns the position after the removed word, so the iterator moves on by
            // itself only in the other branch. Advancing here as well would skip a word.
            it = words.erase (it);
        }
        else
        {
            ++it;
        }
    }

    return given;
}

// Takes out every occurrence of the option with its value and returns the last value given, or
// nothing if the option is absent. Errors are not returned but kept in problem, so a caller has to
// ask leftOver before it trusts the result.
std::optional<juce::String> Arguments::option (const juce::String& name)
{
    std::optional<juce::String> last;
    juce::StringArray values;

    for (size_t i = 0; i < words.size();)
    {
        if (words[i].kind != Kind::option || words[i].text != name)
        {
            ++i;
            continue;
        }

        // The kind decides, not the mere presence of a next word: in "-p" at the end of a line, or
        // before another option word, there is no value to take.
        const auto hasValue = i + 1 < words.size() && words[i + 1].kind == Kind::value;

        if (! hasValue)
        {
            // The first problem found is kept and later ones are dropped, so the user sees one
            // message, for the earliest trouble.
            if (problem.isEmpty())
                problem = name + " needs a value";

            words.erase (words.begin() + (std::ptrdiff_t) i);
            continue;
        }

        last = words[i + 1].text;

        // A text of blanks alone counts as no value. resolvePort matches on parts of names, and an
        // empty part would say nothing about which port is meant.
        if (last->trim().isEmpty() && problem.isEmpty())
            problem = name + " needs a value, not an empty text";

        // Only different values are gathered, so "--port A --port A" passes the check below while
        // "--port A --port B" does not. Values that differ just in case count as different.
        values.addIfNotAlreadyThere (*last);
        words.erase (words.begin() + (std::ptrdiff_t) i, words.begin() + (std::ptrdiff_t) i + 2);
    }

    // Two different keyboards named: guessing which one to write to is not safe.
    if (name == "--port" && values.size() > 1 && problem.isEmpty())
        problem = "--port is given twice (" + echoed (values[0]) + " and " + echoed (values[1]) + "); give one";

    return last;
}

// Three results have to be told apart: nothing when the option is absent, an empty text when it
// stands without a value, and otherwise the value. The last occurrence decides. Unlike option,
// this one records no problem for a missing value.
std::optional<juce::String> Arguments::optionWithOptionalValue (const juce::String& name)
{
    std::optional<juce::String> result;

    for (size_t i = 0; i < words.size();)
    {
        if (words[i].kind != Kind::option || words[i].text != name)
        {
            ++i;
            continue;
        }

        const auto hasValue = i + 1 < words.size() && words[i + 1].kind == Kind::value;
        result = hasValue ? words[i + 1].text : juce::String();
        // The value goes together with its option. A value left behind would belong to no option,
        // and neither next nor leftOver would mention it.
        words.erase (words.begin() + (std::ptrdiff_t) i, words.begin() + (std::ptrdiff_t) i + (hasValue ? 2 : 1));
    }

    return result;
}

// Takes out the first operand that remains, so successive calls give the operands in the order
// typed. Options and their values are passed over, which lets a command call this before or after
// it takes its options. The result is empty when no operand is left.
juce::String Arguments::next()
{
    for (auto it = words.begin(); it != words.end(); ++it)
    {
        if (it->kind == Kind::operand)
        {
            // The text is copied before the word is erased, since erasing invalidates the
            // iterator.
            const auto word = it->text;
            words.erase (it);
            return word;
        }
    }

    return {};
}

// Has to be called last, after the command has taken its own options and operands, because
// whatever is still in the list counts as wrong. An empty result means nothing is. With an empty
// command it makes the looser check that fits a line whose command is not yet known.
juce::String Arguments::leftOver (const juce::String& command) const
{
    if (problem.isNotEmpty())
        return problem;

    // Before any command: what the tool does not know, or an option without its value.
    if (command.isEmpty())
    {
        for (size_t i = 0; i < words.size(); ++i)
        {
            if (words[i].kind != Kind::option)
                continue;

            // At this stage an option that the table knows is accepted even though no one has
            // taken it, since the command may still want it. Operands are not looked at.
            const auto* spec = findOption (words[i].text);

            if (spec == nullptr)
                return "unknown option " + echoed (words[i].text);

            if (spec->takesValue && (i + 1 == words.size() || words[i + 1].kind != Kind::value))
                return words[i].text + " needs a value";
        }

        return {};
    }

    // Here an option is wrong simply because the command did not take it, even if the table has
    // it: "ports --saved" ends as an unknown option for ports. Options are reported before
    // operands.
    for (const auto& w : words)
        if (w.kind == Kind::option)
            return "unknown option " + echoed (w.text) + (command.isNotEmpty() ? " for " + command : juce::String());

    for (const auto& w : words)
        if (w.kind == Kind::operand)
            return "unexpected argument " + echoed (w.text) + (command.isNotEmpty() ? " for " + command : juce::String());

    return {};
}

bool Output::readerGone()
{
   #if JUCE_WINDOWS
    return false;       // a write that fails says it there
   #else
    // No events are asked for, because poll reports POLLERR regardless, and the zero timeout makes
    // it return at once. On a pipe this is the sign that the reading end has been closed.
    pollfd end { STDOUT_FILENO, 0, 0 };
    return ::poll (&end, 1, 0) == 1 && (end.revents & POLLERR) != 0;
   #endif
}

juce::String Output::printable (const juce::String& text)
{
    juce::String shown;

    for (auto c : text)
    {
        // Control characters, delete and the range 0x80 to 0x9f are shown as text, so a port or
        // file name can't steer the terminal. Character 0x07 gives "7" in hex, padded to "\x07".
        // Newline and tab pass unchanged.
        if ((c < 0x20 && c != '\n' && c != '\t') || (c >= 0x7f && c < 0xa0))
            shown << "\\x" << juce::String::toHexString ((int) c).paddedLeft ('0', 2);
        else
            shown << juce::String::charToString (c);
    }

    return shown;
}

// Prints the message and returns the usage status, so that a command can report and leave in one
// statement. With "send" as command the hint reads "see tonsel-cli send --help."
Status usageError (const Output& io, const juce::String& what, const juce::String& command)
{
    io.error (what + "; see tonsel-cli " + (command.isNotEmpty() ? command + " " : juce::String()) + "--help.");
    return usage;
}

// False means the message is already printed and the caller has only to return usage. An absent
// --model is no error and leaves the model without a value.
bool modelOption (Arguments& args, const Output& io, const juce::String& command, std::optional<juce::String>& model)
{
    model = args.option ("--model");

    // pidOfModel answers 0 for a name it does not know.
    if (model.has_value() && pidOfModel (*model) == 0)
    {
        usageError (io, "there is no model " + echoed (*model) + " (--model takes " + orvik::KeyboardModels::shortNamesText() + ")", command);
        return false;
    }

    return true;
}

// Tries an exact name, then the system's address, then a part of a name in either case. An empty
// result means that the error is printed and status set; on success status is left as it was.
juce::String resolvePort (const juce::String& given, const Output& io, Status& status)
{
    const auto names = orvik::MidiPorts::getOutputNames();

    // The exact name goes first so that a port whose name is also part of another's can still be
    // chosen: with "Keys" and "Keys 2" present, "Keys" would otherwise match both.
    if (names.contains (given))
        return given;

    // The system's own address of a port, as its tools print it ("24:0").
    if (auto* system = dynamic_cast<orvik::SystemMidiService*> (&orvik::MidiPorts::service()))
        for (const auto& address : system->listOutputs())
            if (address.identifier.isNotEmpty() && address.identifier == given.trim())
                return address.name;

    juce::StringArray matching;

    // Ports that share one name are counted once, so they do not make the match ambiguous.
    for (const auto& name : names)
        if (name.containsIgnoreCase (given))
            matching.addIfNotAlreadyThere (name);

    if (matching.size() == 1)
        return matching[0];

    // No match is a failure of the surroundings, several matches are a usage error that the user
    // can mend by typing more.
    status = matching.isEmpty() ? failed : usage;
    io.error (matching.isEmpty() ? "There is no MIDI output " + echoed (given) + "; tonsel-cli ports lists them."
                                 : "Several MIDI outputs match " + echoed (given) + "; give more of the name:");

    for (const auto& name : matching)
        io.err << "  " << Output::printable (name) << std::endl;

    return {};
}

// Settles which port to write to and for which model. Without a result, status is set and the
// message printed. Expects a model that modelOption has already accepted.
std::optional<Target> chooseTarget (const std::optional<juce::String>& port, const std::optional<juce::String>& model,
                                    const Output& io, Status& status)
{
    Target target;

    // Asked before any port list is read: a service that can't be opened lists nothing, and the
    // messages below would then wrongly say that no keyboard is there.
    if (const auto problem = orvik::MidiPorts::serviceProblem())
    {
        status = failed;
        io.error (problem.describe ({}));
        return std::nullopt;
    }

    if (port.has_value())
    {
        target.port = resolvePort (*port, io, status);

        if (target.port.isEmpty())
            return std::nullopt;
    }

    if (target.port.isEmpty())
    {
        const auto found = DeviceSelectHelper::getKeyboardNames();

        // Without --port the choice is made only when exactly one keyboard is connected. None is a
        // failure; two or more is a usage error, followed by the names to choose from.
        if (found.size() != 1)
        {
            status = found.isEmpty() ? failed : usage;
            io.error (found.isEmpty() ? "No Tonvela S (Harmek III) keyboard is connected."
                                      : "Several keyboards are connected; choose one with --port:");

            for (const auto& name : found)
                io.err << "  " << Output::printable (name) << std::endl;

            return std::nullopt;
        }

        target.port = found[0];
    }

    // A model given by the user takes precedence over the one read from the port's name.
    target.pid = model.has_value() ? pidOfModel (*model) : (int) orvik::Product::pidFromDeviceName (target.port);

    // Reached for a port whose name does not tell the model, for example one named after a MIDI
    // interface that the keyboard is plugged into.
    if (! isPidInRange (target.pid))
    {
        status = usage;
        io.error ("Which model is " + target.port.quoted() + "? Give it with --model.");
        return std::nullopt;
    }

    return target;
}

// Names are taken relative to the working directory. Bytes from standard input are appended, and
// the loop counts what the block already holds, so it has to come in empty. An oversized standard
// input still returns ok here, with maxBytes + 1 bytes in the block, and its size is what shows
// the excess.
juce::Result readFileOrStandardInput (const juce::String& name, juce::MemoryBlock& bytes, size_t maxBytes, const juce::String& what)
{
    if (name != "-")
        return orvik::SafeFile::read (juce::File::getCurrentWorkingDirectory().getChildFile (name), bytes, maxBytes, what);

    // Standard input, read up to one byte past the limit so that a larger one is refused.
    const auto limit = maxBytes + 1;
    char buffer[8192];

    while (bytes.getSize() < limit)
    {
        // The read is bounded by the buffer and by what is left of the limit. With maxBytes at
        // 10000 the limit is 10001: a full first read of 8192 leaves at most 1809 for the next.
        const auto n = ::read (STDIN_FILENO, buffer, juce::jmin (sizeof (buffer), limit - bytes.getSize()));

        // A signal that interrupts the read is no error; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;

        if (n < 0)
            return juce::Result::fail ("Standard input could not be read: " + orvik::systemErrorText (errno) + ".");

        // Zero bytes mean the end of the input. A short read does not, since a pipe delivers in
        // pieces, so the loop goes on until this or the limit.
        if (n == 0)
            break;

        bytes.append (buffer, (size_t) n);
    }

    return juce::Result::ok();
}

namespace
{
    /** The bytes of a mapping file, or of standard input for "-", read as Load File reads a file. */
    juce::Result readMappingBytes (const juce::String& name, juce::MemoryBlock& bytes)
    {
        return readFileOrStandardInput (name, bytes, (size_t) Zelmo::maxMappingFileBytes, "mapping file");
    }

    /** The file as messages name it: standard input, or its whole path, quoted. */
    juce::String mappingName (const juce::String& name)
    {
        return name == "-" ? juce::String ("Standard input") : juce::File::getCurrentWorkingDirectory().getChildFile (name).getFullPathName().quoted();
    }
}

// Reads the bytes once and uses the same block for loading and for the findings; standard input
// could not be read a second time. findings may be null, and it is left untouched when reading or
// loading fails.
juce::Result openMappingNamed (Zelmo& workspace, const juce::String& name, std::vector<MappingFinding>* findings)
{
    juce::MemoryBlock bytes;

    if (const auto read = readMappingBytes (name, bytes); read.failed())
    {
        // Worded as the workspace words a file it could not load.
        auto reason = read.getErrorMessage();

        // The reason now follows a colon, so its capital is lowered: "Standard input" becomes
        // "standard input". A second letter that is not lower case marks an abbreviation such as
        // "MIDI", which stays as it is.
        if (reason.length() > 1 && juce::CharacterFunctions::isUpperCase (reason[0]) && juce::CharacterFunctions::isLowerCase (reason[1]))
            reason = reason.substring (0, 1).toLowerCase() + reason.substring (1);

        return juce::Result::fail ("Could not load mapping data: " + reason);
    }

    const auto loaded = workspace.openMapping (bytes, mappingName (name));

    if (loaded.wasOk() && findings != nullptr)
        *findings = findingsOfLoad (bytes, workspace.getCurrentMap());

    return loaded;
}

// Findings are printed as warnings and do not make the result fail, so send and show go on with a
// map that was read with remarks. After a failed load there are none to print.
juce::Result openMappingWarning (Zelmo& workspace, const juce::String& name, const Output& io)
{
    std::vector<MappingFinding> findings;
    const auto loaded = openMappingNamed (workspace, name, &findings);

    for (const auto& finding : findings)
        io.warning ((name == "-" ? juce::String ("standard input") : oneLine (name)) + ": " + finding.text);

    return loaded;
}

std::unique_ptr<Zelmo> toolWorkspace (ProgramContext& context)
{
    // The tool reads the editor's settings at most; it never changes them on disk.
    context.core.names.settingsOnlyRead = true;
    // The flag above is set before the workspace is constructed, so it already holds while the
    // constructor runs. neverSaveSettings follows before the workspace is handed to a command.
    auto workspace = std::make_unique<Zelmo> (context);
    workspace->neverSaveSettings();
    workspace->setFollowsKeyboard (false);
    return workspace;
}

namespace
{
    juce::String modelOfPort (const juce::String& name)
    {
        const auto product = orvik::Product::pidFromDeviceName (name);
        return product.isValid() ? orvik::Product::getName ((orvik::Product::PID) (int) product) : juce::String();
    }

    juce::String stateOfPort (const juce::String& name)
    {
        // The upgrade name is tested first, so a port in that state is not called a keyboard even
        // if a model can be read from its name.
        if (name.contains (orvik::upgradePortName))
            return "firmware-upgrade";

        return isPidInRange ((int) orvik::Product::pidFromDeviceName (name)) ? "keyboard" : juce::String();
    }

    /** The system's client:port address of a port, as aconnect -l prints it; empty where the
        service has none. */
    juce::String addressOf (const juce::String& name, bool output)
    {
        // The lookup is by name and takes the first that fits, so two ports with the same name
        // show the same address. A service of another type has no addresses, and the cast then
        // gives null.
        if (auto* system = dynamic_cast<orvik::SystemMidiService*> (&orvik::MidiPorts::service()))
            for (const auto& address : output ? system->listOutputs() : system->listInputs())
                if (address.name == name)
                    return address.identifier;

        return {};
    }

    juce::var describe (const juce::StringArray& names, bool output)
    {
        juce::Array<juce::var> list;

        for (const auto& name : names)
        {
            // The object is reference counted and the var made from it at the end of the loop
            // takes it over, so it is not deleted here. The other JSON objects in these commands
            // are handled in the same way.
            auto* port = new juce::DynamicObject();
            port->setProperty ("name", name);
            const auto address = addressOf (name, output);
            // Unknown details are written as null and not left out, so every port object has the
            // same keys.
            port->setProperty ("address", address.isEmpty() ? juce::var() : juce::var (address));
            const auto model = modelOfPort (name), state = stateOfPort (name);
            port->setProperty ("model", model.isEmpty() ? juce::var() : juce::var (model));
            port->setProperty ("state", state.isEmpty() ? juce::var() : juce::var (state));
            list.add (juce::var (port));
        }

        return list;
    }
}

namespace
{
    juce::var orNull (const juce::String& text)        { return text.isEmpty() ? juce::var() : juce::var (text); }
}

juce::String noSuchMode (const juce::String& text)
{
    return "there is no mode " + echoed (text) + " (the modes are " + modeNumbers() + " or their names, such as \"Logic Pro\")";
}

//==============================================================================
Status ports (Arguments& args, const Output& io)
{
    // The commands share this order: take the own options and operands, ask leftOver, and only
    // then start the work. A mistyped option thus ends the command before a port is looked up or a
    // file opened.
    const auto json = args.flag ("--json");

    if (const auto wrong = args.leftOver ("ports"); wrong.isNotEmpty())
        return usageError (io, wrong, "ports");

    // A MIDI service this user may not open lists nothing: that is not "no ports".
    if (const auto problem = orvik::MidiPorts::serviceProblem())
        return io.error (problem.describe ({})), failed;

    const auto outputs = orvik::MidiPorts::getOutputNames();
    const auto inputs = orvik::MidiPorts::getInputNames();

    if (json)
    {
        auto* all = new juce::DynamicObject();
        all->setProperty ("outputs", describe (outputs, true));
        all->setProperty ("inputs", describe (inputs, false));
        io.line (juce::JSON::toString (juce::var (all), true));
        return done;
    }

    for (const auto& [title, names] : { std::pair { "Outputs", outputs }, std::pair { "Inputs", inputs } })
    {
        io.line (juce::String (title) + ":");

        if (names.isEmpty())
            io.line ("  (none)");

        for (const auto& name : names)
        {
            const auto model = modelOfPort (name), state = stateOfPort (name);
            // The title also decides which address list is searched, so a change to the word
            // "Outputs" above has to be made here too.
            const auto address = addressOf (name, juce::String (title) == "Outputs");
            // The address is padded to seven characters to line the names up: "24:0" gets three
            // spaces and then the two that separate it from the name. Where there is no address
            // the name follows the indent directly.
            auto text = "  " + (address.isNotEmpty() ? address.paddedRight (' ', 7) + "  " + name : name);

            if (state == "keyboard")
                text << "  [keyboard: " << model << "]";
            else if (state == "firmware-upgrade")
                text << "  [in firmware-upgrade mode]";
            else if (model.isNotEmpty())
                text << "  [" << model << "]";

            io.line (text);
        }
    }

    return done;
}

//==============================================================================
Status send (ProgramContext& context, Arguments& args, const Output& io, Simulation* simulation)
{
    const auto port = args.option ("--port");
    const auto json = args.flag ("--json");
    const auto dryRun = args.flag ("--dry-run");
    std::optional<juce::String> model;

    if (! modelOption (args, io, "send", model))
        return usage;

    const auto file = args.next();

    if (const auto wrong = args.leftOver ("send"); wrong.isNotEmpty())
        return usageError (io, wrong, "send");

    if (file.isEmpty())
        return usageError (io, "send needs the mapping FILE to send", "send");

    auto status = failed;
    // The target is settled before the file is opened, so a wrong port is reported without reading
    // standard input. Each path in chooseTarget that gives no target sets status first.
    const auto chosen = chooseTarget (port, model, io, status);

    if (! chosen.has_value())
        return status;

    const auto ownWorkspace = toolWorkspace (context);
    auto& workspace = *ownWorkspace;
    const auto loaded = openMappingWarning (workspace, file, io);

    if (loaded.failed())
        return io.error (loaded.getErrorMessage()), failed;

    workspace.setPID ((orvik::PID_S) chosen->pid);
    workspace.setCurrentOutputDevice (chosen->port);
    // Mode and bytes are taken before anything is sent, and both output forms below use these
    // values, so a dry run and a real one print the same data for the same map.
    const auto mode = workspace.getCurrentCtMode();
    const auto bytes = workspace.tables().bytesToSend();
    const auto hex = juce::String::toHexString (bytes.data(), (int) bytes.size());

    // A dry run opens nothing: the keyboard hears nothing of it.
    if (! dryRun)
        if (const auto sent = workspace.sendCurrentMapping(); sent.failed())
            return io.error (sent.getErrorMessage()), failed;

    // Reached only after a successful send or in a dry run, so a failed transfer prints no JSON
    // object. The "sent" field tells the two cases apart.
    if (json)
    {
        auto* what = new juce::DynamicObject();
        what->setProperty ("version", 1);
        what->setProperty ("file", file);
        what->setProperty ("mode", mode.getSlug());
        what->setProperty ("modeNumber", mode.getIndex());
        what->setProperty ("port", chosen->port);
        what->setProperty ("product", Zelmo::transferProductNumber (chosen->pid));
        what->setProperty ("bytes", hex);
        what->setProperty ("sent", ! dryRun);
        io.line (juce::JSON::toString (juce::var (what), true));
    }
    else if (dryRun)
    {
        io.line (hex);
    }

    io.say ((dryRun ? "Would send " : "Sent ") + mode.getName() + " to " + chosen->port + (dryRun ? " (nothing was sent)." : "."));

    // Without a simulation the report is an empty text, so the block is entered only with a valid
    // pointer.
    if (const auto report = simulation != nullptr ? simulation->mappingReport() : juce::String(); report.isNotEmpty())
    {
        simulation->report (report);
        simulation->report (Simulation::schedulingReport());
    }

    return done;
}

//==============================================================================
// The maps the editor keeps (its settings file, read as the editor reads it at start) go into
// the workspace; nothing on disk is changed.
juce::String takeSavedMaps (Zelmo& workspace, juce::String& note)
{
    // The result is an error text, or empty on success; note then says where the maps came from,
    // for the closing message of exportMap.
    const auto file = Settings::makeOptions().getDefaultFile();

    // Missing settings are no error: the workspace is left as it is and note explains which map is
    // being exported.
    if (! file.exists())
    {
        note = "the editor has kept no settings yet (" + file.getFullPathName() + " does not exist): this is the factory map";
        return {};
    }

    juce::MemoryBlock bytes;

    // The limit is 64 MiB, that is 67108864 bytes.
    if (const auto read = orvik::SafeFile::read (file, bytes, 64 * 1024 * 1024, "settings file"); read.failed())
        return read.getErrorMessage();

    if (! workspace.restoreSettingsFrom (bytes))
        return "the editor's settings " + file.getFullPathName().quoted() + " hold no maps that can be read";

    note = "from " + file.getFullPathName();
    return {};
}

Status exportMap (ProgramContext& context, Arguments& args, const Output& io)
{
    const auto saved = args.flag ("--saved");
    // The order of these two calls gives the operands their meaning: the first is the mode, the
    // second the file.
    const auto modeText = args.next();
    const auto file = args.next();

    if (const auto wrong = args.leftOver ("export"); wrong.isNotEmpty())
        return usageError (io, wrong, "export");

    if (modeText.isEmpty() || file.isEmpty())
        return usageError (io, "export needs a MODE and the FILE to write", "export");

    const auto mode = modeOf (modeText);

    if (mode < 0)
        return usageError (io, noSuchMode (modeText), "export");

    const auto ownWorkspace = toolWorkspace (context);
    auto& workspace = *ownWorkspace;
    juce::String note;

    if (saved)
        if (const auto problem = takeSavedMaps (workspace, note); problem.isNotEmpty())
            return io.error (problem), failed;

    // Selected after the saved maps are restored, so that the mode asked for is the current one
    // whatever the restoring did.
    workspace.setCtMode (CtMode (mode));
    // Filled by exactly one of the two branches below, each of which leaves the command if it
    // fails. Nothing is written before that, so a failure does not touch an existing target file.
    juce::MemoryBlock bytes;

    // Settings that keep no map of the mode: the editor would show its factory map.
    if (saved && ! workspace.getCurrentMap().getState().isValid())
    {
        note = "the editor's settings keep no map of this mode: this is its factory map";
        // A second workspace is used because the first has already taken in the saved settings. It
        // must not save either, hence the call that follows.
        Zelmo factory;
        factory.neverSaveSettings();
        factory.setCtMode (CtMode (mode));

        if (const auto made = factory.currentMappingBytes (bytes); made.failed())
            return io.error (made.getErrorMessage()), failed;
    }
    else if (const auto made = workspace.currentMappingBytes (bytes); made.failed())
    {
        return io.error (made.getErrorMessage()), failed;
    }

    // "-" is standard output; any other name a file, written only where its folder is.
    const auto toStdout = file == "-";
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (file);
    // Standard output takes the bytes with the rest of the command's data, so a reader that
    // goes away ends the command as it ends any other that prints data.
    if (toStdout)
        io.out.write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize()), io.noteLoss();

    // For standard output this is ok without a test, as a loss there is recorded by noteLoss and
    // not by this result.
    const auto written = toStdout ? juce::Result::ok()
                                  : orvik::SafeFile::write (target, bytes.getData(), bytes.getSize(), orvik::SafeFile::Folders::mustExist);

    if (written.failed())
        return io.error (written.getErrorMessage()), failed;

    io.say ("Wrote the " + juce::String (saved ? "saved" : "factory") + " map of " + CtMode (mode).getName() + " to "
            + (toStdout ? juce::String ("standard output") : target.getFullPathName()) + (note.isNotEmpty() ? " (" + note + ")." : "."));
    return done;
}

//==============================================================================
namespace
{
    juce::var boxObject (const AttributeBoxes::Box& box)
    {
        // A box with neither caption nor items is not in use for the control, and the empty var
        // becomes null in the JSON.
        if (box.caption.isEmpty() && box.items.isEmpty())
            return {};

        auto* one = new juce::DynamicObject();
        one->setProperty ("caption", box.caption);
        one->setProperty ("text", orNull (box.selectedText()));
        // The selection is an index into values and may lie outside it. With three values, 0 to 2
        // give a number, while -1 or 3 give null.
        one->setProperty ("number", box.selected >= 0 && box.selected < box.values.size() ? juce::var (box.values[box.selected]) : juce::var());
        one->setProperty ("enabled", box.enabled);
        return juce::var (one);
    }
}

Status show (ProgramContext& context, Arguments& args, const Output& io)
{
    const auto json = args.flag ("--json");
    const auto file = args.next();

    if (const auto wrong = args.leftOver ("show"); wrong.isNotEmpty())
        return usageError (io, wrong, "show");

    if (file.isEmpty())
        return usageError (io, "show needs the mapping FILE to show", "show");

    const auto ownWorkspace = toolWorkspace (context);
    auto& workspace = *ownWorkspace;
    const auto loaded = openMappingWarning (workspace, file, io);

    if (loaded.failed())
        return io.error (loaded.getErrorMessage()), failed;

    // What the editor's boxes show for each control, from the same description they are filled from.
    if (! json)
        io.line ("Mode: " + workspace.getCurrentCtMode().getName());

    juce::Array<juce::var> controls;

    // The text form ends here, so the controls array is filled for JSON alone.
    if (! json)
    {
        for (const auto& line : AttributeBoxes::describeMap (workspace))
            io.line (line);

        return done;
    }

    // The same, as one object: the controls the panel shows, in identifier order.
    for (const auto& row : Controls::table())
    {
        if (! row.onPanel)
            continue;

        const auto boxes = AttributeBoxes::describe (workspace, row.id);
        auto* control = new juce::DynamicObject();
        control->setProperty ("id", row.id);
        control->setProperty ("name", row.shortName());
        control->setProperty ("kind", CtKind (row.kind).getSlug());
        control->setProperty ("editable", ! row.greyed);

        // Each key is paired with its box constant, so the JSON names do not depend on the order
        // in which describe returns the boxes.
        for (const auto& [key, index] : { std::pair { "type", AttributeBoxes::typeBox }, std::pair { "channel", AttributeBoxes::channelBox },
                                          std::pair { "value", AttributeBoxes::valueBox }, std::pair { "option", AttributeBoxes::optionBox } })
            control->setProperty (key, boxObject (boxes[(size_t) index]));

        controls.add (juce::var (control));
    }

    auto* map = new juce::DynamicObject();
    map->setProperty ("version", 1);
    map->setProperty ("file", file);
    map->setProperty ("mode", workspace.getCurrentCtMode().getSlug());
    map->setProperty ("modeName", workspace.getCurrentCtMode().getName());
    // Set after the loop, since the var takes the array as it is at this moment.
    map->setProperty ("controls", controls);
    io.line (juce::JSON::toString (juce::var (map), true));

    return done;
}

} // namespace cli

namespace cli
{

namespace
{
    juce::var findingObject (const MappingFinding& finding)
    {
        auto* one = new juce::DynamicObject();
        // Control numbers start at 1 here; a finding with 0 or less gets null.
        one->setProperty ("control", finding.control > 0 ? juce::var (finding.control) : juce::var());
        one->setProperty ("attribute", orNull (finding.attribute));
        one->setProperty ("read", finding.read);
        one->setProperty ("used", orNull (finding.used));
        one->setProperty ("text", finding.text);
        return juce::var (one);
    }
}

//==============================================================================
Status check (ProgramContext& context, Arguments& args, const Output& io)
{
    const auto json = args.flag ("--json");
    juce::StringArray files;

    // An empty result ends the list. An empty word among the arguments does so too, and the names
    // after it are then reported by leftOver as unexpected.
    for (auto file = args.next(); file.isNotEmpty(); file = args.next())
        files.add (file);

    if (const auto wrong = args.leftOver ("check"); wrong.isNotEmpty())
        return usageError (io, wrong, "check");

    if (files.isEmpty())
        return usageError (io, "check needs the mapping FILE to check", "check");

    const auto ownWorkspace = toolWorkspace (context);
    // One workspace serves all the files in turn, each load following on the last.
    auto& workspace = *ownWorkspace;
    juce::Array<juce::var> reports;
    bool clean = true;

    for (const auto& file : files)
    {
        std::vector<MappingFinding> findings;
        const auto loaded = openMappingNamed (workspace, file, &findings);
        const auto shown = file == "-" ? juce::String ("standard input") : oneLine (file);
        // Once false this stays false, so one bad file decides the status, yet the loop goes on
        // and the others are still reported.
        clean = clean && loaded.wasOk() && findings.empty();

        auto* report = new juce::DynamicObject();
        report->setProperty ("file", file);
        // The mode is asked for only after a successful load. The workspace is shared, so after a
        // failure it could still answer for an earlier file.
        report->setProperty ("mode", loaded.wasOk() ? juce::var (workspace.getCurrentCtMode().getSlug()) : juce::var());
        juce::Array<juce::var> errors, warnings;

        if (loaded.failed())
            errors.add (Output::sentence (loaded.getErrorMessage()));

        for (const auto& finding : findings)
            warnings.add (findingObject (finding));

        report->setProperty ("errors", errors);
        report->setProperty ("warnings", warnings);
        reports.add (juce::var (report));

        // In JSON form the reports are gathered and printed as one object after the loop; the text
        // form prints its lines file by file.
        if (json)
            continue;

        if (loaded.failed())
            io.line (shown + ": error: " + Output::sentence (loaded.getErrorMessage()));

        for (const auto& finding : findings)
            io.line (shown + ": warning: " + Output::sentence (finding.text));
    }

    if (json)
    {
        auto* all = new juce::DynamicObject();
        all->setProperty ("version", 1);
        all->setProperty ("files", reports);
        io.line (juce::JSON::toString (juce::var (all), true));
    }

    if (clean)
        io.say (files.size() == 1 ? "The file is read as it stands." : "Every file is read as it stands.");

    // A warning alone is enough for the failed status here, unlike in send and show, so a script
    // can rely on the status to learn that a map was not read exactly as written.
    return clean ? done : failed;
}

} // namespace cli
