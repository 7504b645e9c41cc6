// The editor with a simulated Tonvela 5S (Harmek III) attached through the virtual MIDI
// service, and the firmware server address given on the command line, so the whole program
// can be tried on a machine without a keyboard or a MIDI service. Start it with scripts/simulate.

#include "Main.h"
#include <orvik_simulation/orvik_simulation.h>

#include <orvik_ui/orvik_ui.h>

/** Tells, in a report file named on the command line, each time the simulated keyboard has
    taken a firmware image, and what the wizard's heading says; tests and demos read it. */
class UpgradeReporter : public juce::Timer
{
public:
    UpgradeReporter (SimulatedKeyboard& k, juce::File f) : keyboard (k), file (std::move (f))   { startTimer (100); }

    // What happened since the last look is reported before the program ends.
    ~UpgradeReporter() override                                                                 { stopTimer(); timerCallback(); }

    void timerCallback() override
    {
        const auto requests = keyboard.getUpgradeRequests();

        if (requests > lastRequests)
            file.appendText ("entering upgrade mode\n", false, false, "\n");

        lastRequests = requests;
        // What the wizard's heading says, each time it changes.
        const auto heading = wizardHeading();

        if (heading != lastHeading && heading.isNotEmpty())
            file.appendText ("heading: " + heading + "\n", false, false, "\n");

        lastHeading = heading;
        const auto blocks = keyboard.getBlocksWritten();

        if (blocks > 0 && lastBlocks == 0)
            file.appendText ("writing\n", false, false, "\n");

        lastBlocks = blocks;

        // Each mapping the keyboard took: its mode and the channel of its keys.
        const auto mappings = keyboard.getMappings();

        for (auto i = lastMappings; i < mappings.size(); ++i)
            file.appendText ("mapping for mode " + juce::String (mappings[i].mode) + ", keys on channel "
                               + juce::String (mappings[i].bytes.empty() ? 0 : (mappings[i].bytes[0] & 0x0F) + 1) + "\n",
                             false, false, "\n");

        lastMappings = mappings.size();
        const auto resets = keyboard.getResets();

        if (resets != lastResets)
        {
            lastResets = resets;
            const auto deviations = keyboard.getDeviations();
            file.appendText ("upgraded " + juce::String ((int) keyboard.getImage().size()) + " bytes in "
                               + juce::String (blocks) + " blocks, deviations: "
                               + (deviations.isEmpty() ? juce::String ("none") : deviations.joinIntoString ("; ")) + "\n",
                             false, false, "\n");
        }
    }

private:
    static juce::String wizardHeading()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* window = dynamic_cast<juce::ResizableWindow*> (desktop.getComponent (i)))
                if (auto* wizard = dynamic_cast<orvik::FirmwareUpgradeComponent*> (window->getContentComponent()))
                    return wizard->getHeading();

        return {};
    }

    SimulatedKeyboard& keyboard;
    juce::File file;
    juce::String lastHeading;
    int lastResets = 0, lastBlocks = 0, lastRequests = 0;
    size_t lastMappings = 0;
};

/** The simulated keyboard's hot keys in the editor's window: F5 touches the control after the
    one selected in the picture (in the order of their identifiers, skipping those the picture
    greys out), F6 touches the selected one again, F7 pulls its USB cable or plugs it in again.
    F7 works in every window of the program (the upgrader, its boxes and choosers too), so the
    cable can be pulled in the middle of a firmware write. The editor follows as it would a
    real keyboard. */
class KeyboardPlayer : public juce::KeyListener,
                       private juce::FocusChangeListener
{
public:
    KeyboardPlayer (SimulatedKeyboard& k, juce::DocumentWindow& w) : keyboard (k), window (w)
    {
        window.addKeyListener (this);
        juce::Desktop::getInstance().addFocusChangeListener (this);
    }

    ~KeyboardPlayer() override
    {
        juce::Desktop::getInstance().removeFocusChangeListener (this);
        window.removeKeyListener (this);

        for (auto& other : otherWindows)
            if (other != nullptr)
                other->removeKeyListener (this);
    }

    bool keyPressed (const juce::KeyPress& key, juce::Component* from) override
    {
        auto* editor = dynamic_cast<ContentComponent*> (window.getContentComponent());

        if (key == juce::KeyPress::F7Key)
        {
            const auto plugged = keyboard.getState() != SimulatedKeyboard::State::gone;

            if (plugged)
                keyboard.unplug();
            else
                keyboard.plugIn();

            std::printf ("%s the simulated keyboard\n", plugged ? "unplugged" : "plugged in");
            std::fflush (stdout);
            return true;
        }

        if (editor == nullptr || from != &window || (key != juce::KeyPress::F5Key && key != juce::KeyPress::F6Key))
            return false;

        auto* selected = editor->findSelectedControl();
        auto id = selected != nullptr ? selected->getCid() : 0;

        if (key == juce::KeyPress::F5Key)
            id = nextControl (*editor, id);

        if (id > 0 && keyboard.play (id).has_value())
            std::printf ("played control %d\n", id);

        std::fflush (stdout);
        return true;
    }

private:
    /** Another window of the program that takes the keys hears F7 too. */
    void globalFocusChanged (juce::Component* focused) override
    {
        auto* top = focused != nullptr ? focused->getTopLevelComponent() : nullptr;

        if (top == nullptr || top == &window)
            return;

        otherWindows.removeIf ([] (const auto& w) { return w == nullptr; });

        for (const auto& other : otherWindows)
            if (other == top)
                return;

        top->addKeyListener (this);
        otherWindows.add (top);
    }

    static int nextControl (ContentComponent& editor, int after)
    {
        static const int order[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 23,
                                     31, 32, 33, 34, 35 };
        const auto count = (int) std::size (order);
        const auto start = (int) (std::find (std::begin (order), std::end (order), after) - std::begin (order));

        for (int step = 1; step <= count; ++step)
        {
            const auto id = order[(start + step) % count];

            if (auto* control = editor.getPanel().findControl (id))
                if (control->isEnabled())
                    return id;
        }

        return 0;
    }

    SimulatedKeyboard& keyboard;
    juce::DocumentWindow& window;
    juce::Array<juce::Component::SafePointer<juce::Component>> otherWindows;
};

/** Pulls the simulated keyboard's cable once, as soon as a firmware write has reached a block:
    what a user sees after a cable comes out in the middle of a write. F7 plugs it in again. */
class CablePuller : private juce::Timer
{
public:
    CablePuller (SimulatedKeyboard& k, int b) : keyboard (k), block (b)   { startTimer (20); }

private:
    void timerCallback() override
    {
        if (keyboard.getState() != SimulatedKeyboard::State::upgrade || keyboard.getBlocksWritten() < block)
            return;

        stopTimer();
        keyboard.unplug();
        std::printf ("unplugged the simulated keyboard at block %d\n", keyboard.getBlocksWritten());
        std::fflush (stdout);
    }

    SimulatedKeyboard& keyboard;
    const int block;
};

class SimulatorApp : public MainApp
{
public:
    SimulatorApp()
    {
        // A world of its own, however it is started: its own settings, firmware cache and
        // single instance. It never touches what the real program keeps (its test images are
        // never offered to a real keyboard), and a second start hands over to the first
        // simulator, never to the real program.
        auto& names = context.core.names;
        names.settings = "TonselSimulator";
        names.instance = "TonselSimulator";
        names.cache = "TonselSimulator";
    }

    const juce::String getApplicationName() override   { return MainApp::getApplicationName() + " Simulator"; }
    juce::StringArray optionsWithValues() const override { return { "--firmware-url", "--reply-delay", "--report", "--pull-cable-at-block" }; }

    juce::String helpText() const override
    {
        return "Usage: TonselSimulator [OPTION...] [FILE.vask]\n"
               "       TonselSimulator --help | --version\n\n"
               "The editor with a simulated Tonvela 5S (Harmek III) attached, for trying the program\n"
               "without a keyboard. In its windows F5 and F6 play the keyboard's controls and F7 pulls\n"
               "its USB cable or plugs it in again.\n\n"
               "  --firmware-url http://127.0.0.1:PORT/   the firmware server to ask\n"
               "  --reply-delay MS                        every answer of the keyboard this much later\n"
               "  --report FILE                           what the keyboard took, appended to FILE\n"
               "  --automatic                             the upgrader's automatic mode from the start\n"
               "  --unplugged                             the keyboard's cable out from the start\n"
               "  --pull-cable-at-block N                 the cable pulled once, when a firmware write\n"
               "                                          has sent N blocks\n";
    }
    juce::String windowTitle() override                 { return MainApp::getApplicationName() + " " + getApplicationVersion() + " - Simulator"; }

    void initialise (const juce::String& commandLine) override
    {
        service = std::make_unique<orvik::VirtualMidiService>();
        keyboard = std::make_unique<SimulatedKeyboard> (*service, 135);
        keyboard->setUpgradeDelayMs (1500);
        usingService = std::make_unique<orvik::MidiPorts::ScopedService> (*service);

        const auto args = getCommandLineParameterArray();
        const auto url = args.indexOf ("--firmware-url");

        if (url >= 0 && args[url + 1].startsWith ("http://127.0.0.1:"))
            serverAddress = std::make_unique<orvik::FirmwareServer::ScopedAddress> (args[url + 1]);

        // A slower keyboard, so that what a user does during a step can be tried by hand:
        // every answer comes this many milliseconds late.
        const auto delay = args.indexOf ("--reply-delay");

        if (delay >= 0)
        {
            SimulatedKeyboard::Faults faults;
            faults.replyDelayMs = juce::jlimit (0, 5000, args[delay + 1].getIntValue());
            keyboard->setFaults (faults);
        }

        // The upgrader's automatic mode from the start (its A key does the same in the wizard).
        if (args.contains ("--automatic"))
        {
            bool& bAuto = context.core.upgrader.automatic;
            bAuto = true;
        }

        // The keyboard's cable out from the start (F7 plugs it in).
        if (args.contains ("--unplugged"))
            keyboard->unplug();

        if (const auto pull = args.indexOf ("--pull-cable-at-block"); pull >= 0)
            cablePuller = std::make_unique<CablePuller> (*keyboard, juce::jmax (1, args[pull + 1].getIntValue()));

        const auto report = args.indexOf ("--report");

        if (report >= 0 && juce::File::isAbsolutePath (args[report + 1]))
            reporter = std::make_unique<UpgradeReporter> (*keyboard, juce::File (args[report + 1]));

        MainApp::initialise (commandLine);

        if (auto* window = getMainWindow())
            player = std::make_unique<KeyboardPlayer> (*keyboard, *window);
    }

    void shutdown() override
    {
        player = nullptr;
        cablePuller = nullptr;
        MainApp::shutdown();
        reporter = nullptr;
        serverAddress = nullptr;
        usingService = nullptr;
        keyboard = nullptr;
        service = nullptr;
    }

private:
    std::unique_ptr<orvik::VirtualMidiService> service;
    std::unique_ptr<SimulatedKeyboard> keyboard;
    std::unique_ptr<UpgradeReporter> reporter;
    std::unique_ptr<KeyboardPlayer> player;
    std::unique_ptr<CablePuller> cablePuller;
    std::unique_ptr<orvik::MidiPorts::ScopedService> usingService;
    std::unique_ptr<orvik::FirmwareServer::ScopedAddress> serverAddress;
};

START_JUCE_APPLICATION (SimulatorApp)
