// Words of a command line from anywhere (split at NUL bytes, as the system hands them over),
// through the tool's option reader as the commands take them: set's controls and changes (read
// against a User Defined map as the editor's boxes read them), check's files and --json,
// send's --port, --model and --dry-run, export's --saved, the tool's --simulate. Whatever the
// words hold, every message stays one short line: echoed values are cut, nothing is read past
// a word, and an option found by its beginning is the table's option of that name.

#include "FuzzSupport.h"
#include "../cli/CliCommon.h"
#include "EditWords.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz::initialiseOnce();
    return 0;
}

namespace
{
    void checkMessage (const juce::String& text)
    {
        // Two echoed values at most, each cut to 60 characters (a control character shown as
        // four), and the words around them.
        if (text.length() > 700 || text.containsAnyOf ("\n\r"))
        {
            std::fprintf (stderr, "a message that is not one short line (%d characters): %s\n", text.length(),
                          text.substring (0, 500).toRawUTF8());
            __builtin_trap();
        }
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::StringArray words;
    std::string word;

    for (size_t i = 0; i <= size; ++i)
    {
        if (i == size || data[i] == 0)
        {
            words.add (orvik::SafeXml::textOfBytes (word.c_str()));
            word.clear();
        }
        else
        {
            word += (char) data[i];
        }
    }

    cli::Arguments args;
    const auto wrong = args.parse (words);
    checkMessage (wrong);

    if (wrong.isNotEmpty())
        return 0;

    juce::ignoreUnused (args.flag ("--version"), args.flag ("--help"), args.flag ("--quiet"));
    juce::ignoreUnused (args.optionWithOptionalValue ("--simulate"), args.option ("--simulate-fault"), args.option ("--firmware-url"));
    const auto command = args.next();

    if (command.isEmpty())
    {
        checkMessage (args.leftOver ({}));
        return 0;
    }

    juce::ignoreUnused (args.flag ("--json"), args.flag ("--dry-run"), args.flag ("--saved"), args.flag ("--yes"));
    juce::ignoreUnused (args.option ("--port"), args.option ("--model"), args.option ("--mode"), args.option ("--file"));

    if (command == "set")
    {
        // A map of its own, made once: every change is checked against it, none is kept.
        static Zelmo& workspace = []() -> Zelmo&
        {
            static Zelmo made;
            made.neverSaveSettings();
            made.setCtMode (CtMode (CtMode::userDefined));
            return made;
        }();

        int control = 8;
        juce::ignoreUnused (args.next());

        for (auto word = args.next(); word.isNotEmpty(); word = args.next())
        {
            if (! word.contains ("="))
            {
                control = juce::jmax (1, EditWords::controlNamed (word));
                continue;
            }

            ControlEdit edit;
            const auto made = EditWords::editFor (workspace, control, word, edit);
            checkMessage (made.getErrorMessage());

            // What is taken is one the boxes allow: it applies.
            if (made.wasOk() && workspace.apply (edit).failed())
                __builtin_trap();
        }
    }

    for (auto file = args.next(); file.isNotEmpty(); file = args.next())
        checkMessage (cli::echoed (file));

    checkMessage (args.leftOver (cli::echoed (command)));
    return 0;
}
