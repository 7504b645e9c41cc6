// tonsel-cli set: changes controls of a mapping file the way the editor's boxes do.

#include "CliCommon.h"
#include "EditWords.h"

namespace cli
{

Status set (ProgramContext& context, Arguments& args, const Output& io)
{
    const auto file = args.next();
    juce::StringArray words;

    for (auto word = args.next(); word.isNotEmpty(); word = args.next())
        words.add (word);

    if (const auto wrong = args.leftOver ("set"); wrong.isNotEmpty())
        return usageError (io, wrong, "set");

    if (file.isEmpty() || words.isEmpty())
        return usageError (io, "set needs the mapping FILE, a CONTROL and ATTRIBUTE=VALUE", "set");

    if (words[0].contains ("="))
        return usageError (io, "set needs a CONTROL before " + echoed (words[0]), "set");

    const auto ownWorkspace = toolWorkspace (context);
    auto& workspace = *ownWorkspace;

    if (const auto loaded = openMappingWarning (workspace, file, io); loaded.failed())
        return io.error (loaded.getErrorMessage()), failed;

    // Every change is made in turn (the names a value box offers follow the type set before it);
    // one the editor would not allow stops the command, and the file is left as it was.
    int control = 0;
    juce::StringArray said;

    for (const auto& word : words)
    {
        if (! word.contains ("="))
        {
            control = EditWords::controlNamed (word);

            if (control == 0 || ! Controls::row (control)->onPanel)
                return io.error ("there is no control " + echoed (word) + " on the panel (a number, or a name the editor shows, such as Play or Sustain pedal); "
                                 + oneLine (file) + " is unchanged"), failed;

            continue;
        }

        ControlEdit edit;

        if (const auto made = EditWords::editFor (workspace, control, word, edit); made.failed())
            return io.error (oneLine (made.getErrorMessage()) + "; " + oneLine (file) + " is unchanged"), failed;

        if (const auto applied = workspace.apply (edit); applied.failed())
            return io.error (applied.getErrorMessage() + "; " + oneLine (file) + " is unchanged"), failed;

        said.add (Controls::row (control)->userName() + " " + word);
    }

    juce::MemoryBlock bytes;

    if (const auto made = workspace.currentMappingBytes (bytes); made.failed())
        return io.error (made.getErrorMessage()), failed;

    // Standard input's map goes to standard output; a file is replaced whole or not at all.
    if (file == "-")
    {
        io.out.write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
        io.noteLoss();
    }
    else if (const auto written = orvik::SafeFile::write (juce::File::getCurrentWorkingDirectory().getChildFile (file),
                                                            bytes.getData(), bytes.getSize(), orvik::SafeFile::Folders::mustExist);
             written.failed())
    {
        return io.error (written.getErrorMessage()), failed;
    }

    io.say ("Set " + said.joinIntoString (", ") + " in " + (file == "-" ? juce::String ("standard output") : oneLine (file)) + ".");
    return done;
}

} // namespace cli
