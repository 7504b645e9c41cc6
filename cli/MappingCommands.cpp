// ports, send, export and show: the editor's model, files and transfer from a command line.

#include "CliCommon.h"
#include "AttributeBoxes.h"
#include "MixerSection.h"

namespace cli
{

//==============================================================================
bool Arguments::takesValue (const juce::String& option)
{
    return option == "--port" || option == "--model" || option == "--mode" || option == "--file"
        || option == "--firmware-url" || option == "--simulate-fault";
}

bool Arguments::flag (const juce::String& name)
{
    const auto index = words.indexOf (name);

    if (index < 0)
        return false;

    words.remove (index);
    return true;
}

std::optional<juce::String> Arguments::option (const juce::String& name, bool& missing)
{
    const auto index = words.indexOf (name);

    if (index < 0)
        return std::nullopt;

    if (index + 1 >= words.size() || words[index + 1].startsWith ("--"))
    {
        missing = true;
        missingValue = name;
        words.remove (index);
        return std::nullopt;
    }

    const auto value = words[index + 1];
    words.removeRange (index, 2);
    return value;
}

juce::String Arguments::next()
{
    for (int i = 0; i < words.size(); ++i)
    {
        if (takesValue (words[i]))
        {
            ++i;
            continue;
        }

        if (! words[i].startsWith ("--"))
        {
            const auto word = words[i];
            words.remove (i);
            return word;
        }
    }

    return {};
}

juce::String Arguments::leftOver (const juce::String& command) const
{
    if (missingValue.isNotEmpty())
        return missingValue + " needs a value";

    for (const auto& w : words)
        if (w.startsWith ("-"))
            return "unknown option " + w.quoted() + " for " + command;

    if (! words.isEmpty())
        return "unexpected argument " + words[0].quoted() + " for " + command;

    return {};
}

Status usageError (const Output& io, const juce::String& what, const juce::String& command)
{
    io.error (what + "; see tonsel-cli " + (command.isNotEmpty() ? command + " " : juce::String()) + "--help");
    return usage;
}

int pidOfModel (const juce::String& model)
{
    const juce::StringArray models { "3S", "4S", "5S", "6S", "8S" };
    const auto index = models.indexOf (model.trim(), true);
    return index >= 0 ? 133 + index : 0;
}

bool modelOption (Arguments& args, const Output& io, const juce::String& command, std::optional<juce::String>& model)
{
    bool missing = false;
    model = args.option ("--model", missing);

    if (model.has_value() && pidOfModel (*model) == 0)
    {
        usageError (io, "there is no model " + model->quoted() + " (--model takes 3S, 4S, 5S, 6S or 8S)", command);
        return false;
    }

    return true;
}

juce::String resolvePort (const juce::String& given, const Output& io, Status& status)
{
    const auto names = orvik::MidiPorts::getOutputNames();

    if (names.contains (given))
        return given;

    // The system's own address of a port, as its tools print it ("24:0").
    if (auto* system = dynamic_cast<orvik::SystemMidiService*> (&orvik::MidiPorts::service()))
        for (const auto& address : system->listOutputs())
            if (address.identifier.isNotEmpty() && address.identifier == given.trim())
                return address.name;

    juce::StringArray matching;

    for (const auto& name : names)
        if (name.containsIgnoreCase (given))
            matching.addIfNotAlreadyThere (name);

    if (matching.size() == 1)
        return matching[0];

    status = matching.isEmpty() ? failed : usage;
    io.error (matching.isEmpty() ? "There is no MIDI output " + given.quoted() + "; tonsel-cli ports lists them."
                                 : "Several MIDI outputs match " + given.quoted() + "; give more of the name:");

    for (const auto& name : matching)
        io.err << "  " << name << std::endl;

    return {};
}

std::optional<Target> chooseTarget (const std::optional<juce::String>& port, const std::optional<juce::String>& model,
                                    const Output& io, Status& status)
{
    Target target;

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

        if (found.size() != 1)
        {
            status = found.isEmpty() ? failed : usage;
            io.error (found.isEmpty() ? "No Tonvela S (Harmek III) keyboard is connected."
                                      : "Several keyboards are connected; choose one with --port:");

            for (const auto& name : found)
                io.err << "  " << name << std::endl;

            return std::nullopt;
        }

        target.port = found[0];
    }

    target.pid = model.has_value() ? pidOfModel (*model) : (int) orvik::Product::pidFromDeviceName (target.port);

    if (! isPidInRange (target.pid))
    {
        status = usage;
        io.error ("Which model is " + target.port.quoted() + "? Give it with --model.");
        return std::nullopt;
    }

    return target;
}

Zelmo& toolWorkspace()
{
    auto* workspace = Zelmo::getInstance();
    jassert (workspace != nullptr);
    workspace->neverSaveSettings();
    workspace->setFollowsKeyboard (false);
    return *workspace;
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
        if (name.contains (orvik::upgradePortName))
            return "firmware-upgrade";

        return isPidInRange ((int) orvik::Product::pidFromDeviceName (name)) ? "keyboard" : juce::String();
    }

    juce::var describe (const juce::StringArray& names)
    {
        juce::Array<juce::var> list;

        for (const auto& name : names)
        {
            auto* port = new juce::DynamicObject();
            port->setProperty ("name", name);
            const auto model = modelOfPort (name), state = stateOfPort (name);
            port->setProperty ("model", model.isEmpty() ? juce::var() : juce::var (model));
            port->setProperty ("state", state.isEmpty() ? juce::var() : juce::var (state));
            list.add (juce::var (port));
        }

        return list;
    }
}

int modeOf (const juce::String& text)
{
    const auto trimmed = text.trim();

    if (trimmed.containsOnly ("0123456789") && trimmed.isNotEmpty())
    {
        const auto number = trimmed.getIntValue();
        return juce::isPositiveAndBelow (number, 11) ? number : -1;
    }

    for (int m = 0; m < 11; ++m)
    {
        const auto name = CtMode::nameForType (m);

        if (trimmed.equalsIgnoreCase (CtMode::slugForType (m)) || trimmed.equalsIgnoreCase (name)
            || trimmed.equalsIgnoreCase (name.upToFirstOccurrenceOf (" (", false, false)))
            return m;
    }

    return -1;
}

//==============================================================================
Status ports (Arguments& args, const Output& io)
{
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
        all->setProperty ("outputs", describe (outputs));
        all->setProperty ("inputs", describe (inputs));
        io.line (juce::JSON::toString (juce::var (all), false));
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
            auto text = "  " + name;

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
Status send (Arguments& args, const Output& io, Simulation* simulation)
{
    bool missing = false;
    const auto port = args.option ("--port", missing);
    std::optional<juce::String> model;

    if (! modelOption (args, io, "send", model))
        return usage;

    const auto file = args.next();

    if (const auto wrong = args.leftOver ("send"); wrong.isNotEmpty())
        return usageError (io, wrong, "send");

    if (file.isEmpty())
        return usageError (io, "send needs the mapping FILE to send", "send");

    auto status = failed;
    const auto chosen = chooseTarget (port, model, io, status);

    if (! chosen.has_value())
        return status;

    auto& workspace = toolWorkspace();
    const auto loaded = workspace.openFile (juce::File::getCurrentWorkingDirectory().getChildFile (file));

    if (loaded.failed())
        return io.error (loaded.getErrorMessage()), failed;

    workspace.setPID ((orvik::PID_S) chosen->pid);
    workspace.setCurrentOutputDevice (chosen->port);
    const auto sent = workspace.sendCurrentMapping();

    if (sent.failed())
        return io.error (sent.getErrorMessage()), failed;

    io.line ("Sent " + workspace.getCurrentCtMode().getName() + " to " + chosen->port + ".");

    if (const auto report = simulation != nullptr ? simulation->mappingReport() : juce::String(); report.isNotEmpty())
        io.line (report);

    return done;
}

//==============================================================================
Status exportMap (Arguments& args, const Output& io)
{
    const auto modeText = args.next();
    const auto file = args.next();

    if (const auto wrong = args.leftOver ("export"); wrong.isNotEmpty())
        return usageError (io, wrong, "export");

    if (modeText.isEmpty() || file.isEmpty())
        return usageError (io, "export needs a MODE and the FILE to write", "export");

    const auto mode = modeOf (modeText);

    if (mode < 0)
        return usageError (io, "there is no mode " + modeText.quoted() + " (the modes are 0 to 10 or their names, such as \"Logic Pro\")", "export");

    auto& workspace = toolWorkspace();
    workspace.setCtMode (CtMode (mode));
    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (file);
    const auto saved = workspace.saveCurrentMapping (target);

    if (saved.failed())
        return io.error (saved.getErrorMessage()), failed;

    io.line ("Wrote the factory map of " + CtMode (mode).getName() + " to " + target.getFullPathName() + ".");
    return done;
}

//==============================================================================
Status show (Arguments& args, const Output& io)
{
    const auto file = args.next();

    if (const auto wrong = args.leftOver ("show"); wrong.isNotEmpty())
        return usageError (io, wrong, "show");

    if (file.isEmpty())
        return usageError (io, "show needs the mapping FILE to show", "show");

    auto& workspace = toolWorkspace();
    const auto loaded = workspace.openFile (juce::File::getCurrentWorkingDirectory().getChildFile (file));

    if (loaded.failed())
        return io.error (loaded.getErrorMessage()), failed;

    // What the editor's boxes show for each control, from the same description they are filled from.
    io.line ("Mode: " + workspace.getCurrentCtMode().getName());

    const std::pair<int, const char*> unnamed[] = { { 17, "Mon" }, { 18, "Jog wheel" }, { 21, "Fader" }, { 31, "Keys" } };
    const int order[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23, 31, 32, 33, 34, 35 };

    auto field = [] (const AttributeBoxes::Box& box)
    {
        return box.caption + ": " + (box.selectedText().isNotEmpty() ? box.selectedText() : juce::String ("-"));
    };

    for (const auto id : order)
    {
        const auto boxes = AttributeBoxes::describe (workspace, id);
        const auto entry = MixerSection::panelEntryOf (id);
        auto name = entry.label;

        for (const auto& [unnamedId, text] : unnamed)
            if (unnamedId == id)
                name = text;

        auto line = juce::String (id).paddedLeft (' ', 2) + "  " + name.paddedRight (' ', 9) + " "
                    + CtKind (Defa::kindForCid (id)).getSlug().paddedRight (' ', 16)
                    + field (boxes[AttributeBoxes::typeBox]).paddedRight (' ', 28)
                    + field (boxes[AttributeBoxes::channelBox]).paddedRight (' ', 13)
                    + field (boxes[AttributeBoxes::valueBox]).paddedRight (' ', 36);

        if (boxes[AttributeBoxes::optionBox].selected >= 0)
            line << field (boxes[AttributeBoxes::optionBox]);

        if (entry.greyed)
            line << "  (not editable)";

        io.line (line.trimEnd());
    }

    return done;
}

} // namespace cli
