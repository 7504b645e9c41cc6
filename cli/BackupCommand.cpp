// tonsel-cli backup: the whole keyboard's backup of the editor (every mode's map and the
// model, in the editor's backup format), written from what the editor keeps and read back.

#include "CliCommon.h"
#include "KeyboardBackup.h"

namespace cli
{

namespace
{
    // An absolute path comes back unchanged, while a relative one is taken from the directory the
    // tool was started in. Both callers deal with "-" first, so it never becomes a file's name
    // here.
    juce::File named (const juce::String& file)     { return juce::File::getCurrentWorkingDirectory().getChildFile (file); }

    // Both ways end in KeyboardBackup's own reader, which fills contents. Standard input has no
    // file name, so its bytes are gathered first, within maxBytes(), and passed on with a label to
    // stand in for one.
    juce::Result readBackup (const juce::String& file, KeyboardBackup::Contents& contents)
    {
        if (file != "-")
            return KeyboardBackup::readFile (named (file), contents);

        juce::MemoryBlock bytes;

        if (const auto read = readFileOrStandardInput (file, bytes, (size_t) KeyboardBackup::maxBytes(), "backup file"); read.failed())
            return read;

        return KeyboardBackup::read (bytes, "Standard input", contents);
    }

    // The bytes go to standard output raw, because io.line() would escape control characters and
    // add a line break. A failed write there still returns done, and noteLoss() keeps the reason
    // in io.lostErrno.
    Status writeOut (const Output& io, const juce::String& file, const juce::MemoryBlock& bytes)
    {
        if (file == "-")
        {
            io.out.write (static_cast<const char*> (bytes.getData()), (std::streamsize) bytes.getSize());
            io.noteLoss();
            return done;
        }

        if (const auto written = orvik::SafeFile::write (named (file), bytes.getData(), bytes.getSize(), orvik::SafeFile::Folders::mustExist);
            written.failed())
            return io.error (written.getErrorMessage()), failed;

        return done;
    }
}

Status backup (ProgramContext& context, Arguments& args, const Output& io)
{
    const auto json = args.flag ("--json");
    const auto what = args.next();
    const auto first = args.next();
    const auto second = args.next();
    const auto third = args.next();

    // This has to come after every take above, since whatever is still there counts as an error.
    // Four operands are taken because export needs four words; missing ones are empty, which the
    // branches below test.
    if (const auto wrong = args.leftOver ("backup"); wrong.isNotEmpty())
        return usageError (io, wrong, "backup");

    const auto ownWorkspace = toolWorkspace (context);
    auto& workspace = *ownWorkspace;

    if (what == "save" && first.isNotEmpty() && second.isEmpty())
    {
        juce::String note;

        if (const auto problem = takeSavedMaps (workspace, note); problem.isNotEmpty())
            return io.error (problem), failed;

        // The backup is built whole in memory before writeOut() touches the destination, so a
        // failure to build it leaves an existing file as it was.
        juce::MemoryBlock bytes;

        if (const auto made = KeyboardBackup::bytesOf (KeyboardBackup::of (workspace), bytes); made.failed())
            return io.error (made.getErrorMessage()), failed;

        if (const auto status = writeOut (io, first, bytes); status != done)
            return status;

        // say() writes to standard error, so with "-" this message does not mix with the backup on
        // standard output.
        io.say ("Wrote every mode's map the editor keeps and its model to " + (first == "-" ? juce::String ("standard output") : oneLine (first))
                + " (" + note.replace ("this is the factory map", "these are the factory maps") + ").");
        return done;
    }

    if (what == "show" && first.isNotEmpty() && second.isEmpty())
    {
        KeyboardBackup::Contents contents;

        if (const auto read = readBackup (first, contents); read.failed())
            return io.error (read.getErrorMessage()), failed;

        // A product number the model table lacks is no error: the number itself is shown as the
        // name.
        const auto* model = orvik::KeyboardModels::withPid (contents.pid);
        const auto modelName = model != nullptr ? juce::String (model->displayName) : juce::String (contents.pid);
        juce::Array<juce::var> modes;

        if (! json)
            io.line ("Model: " + modelName);

        for (const auto& map : contents.maps)
        {
            const auto mode = CtMap (map).getCtMode();

            if (json)
                modes.add (mode.getSlug());
            else
                io.line ("Mode: " + mode.getName());
        }

        if (json)
        {
            // The object is held by a bare pointer until juce::var takes a counted reference to it
            // below, so no early return may come between.
            auto* object = new juce::DynamicObject();
            object->setProperty ("version", 1);
            object->setProperty ("file", first);
            object->setProperty ("pid", contents.pid);
            object->setProperty ("model", modelName);
            object->setProperty ("modes", modes);
            io.line (juce::JSON::toString (juce::var (object), true));
        }

        return done;
    }

    if (what == "export" && first.isNotEmpty() && second.isNotEmpty() && third.isNotEmpty())
    {
        // The mode is checked before the backup is opened, so a wrong one ends as a usage error
        // without consuming standard input.
        const auto mode = modeOf (second);

        if (mode < 0)
            return usageError (io, noSuchMode (second), "backup");

        KeyboardBackup::Contents contents;

        if (const auto read = readBackup (first, contents); read.failed())
            return io.error (read.getErrorMessage()), failed;

        const auto map = contents.mapFor (CtMode (mode));

        // An invalid tree means the backup lacks this mode; stopping here leaves the destination
        // unwritten.
        if (! map.isValid())
            return io.error (oneLine (first) + " holds no map of " + CtMode (mode).getName()), failed;

        juce::MemoryBlock bytes;

        if (const auto made = MappingFiles::bytesOf (map, bytes); made.failed())
            return io.error (made.getErrorMessage()), failed;

        if (const auto status = writeOut (io, third, bytes); status != done)
            return status;

        io.say ("Wrote the map of " + CtMode (mode).getName() + " from " + oneLine (first) + " to "
                + (third == "-" ? juce::String ("standard output") : oneLine (third)) + ".");
        return done;
    }

    // Wrong operand counts end here too: "save a b" sets second to "b", so the save branch is
    // passed over.
    return usageError (io, "backup takes save FILE, show BACKUP or export BACKUP MODE FILE", "backup");
}

} // namespace cli
