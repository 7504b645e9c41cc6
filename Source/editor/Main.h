#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "ContentComponent.h"
#include "DesktopScale.h"
#include "FixedSizeWindow.h"
#include "InstanceHandOver.h"
#include "QueuedXEvents.h"
#include "QuitSignals.h"
#include "WindowSize.h"

#include <iostream>

#include <orvik_ui/orvik_ui.h>

//==============================================================================
class MainApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return "Tonvela S (Harmek III) Vask"; }
    const juce::String getApplicationVersion() override    { return "V" + juce::String (VASK_VERSION); }
    /** One program per desktop session: where the session's own hand-over works, the
        framework's lock (one per machine, in a shared folder) is not used at all. */
    bool moreThanOneInstanceAllowed() override             { return InstanceHandOver::isSupported(); }

    bool initialiseApp() override
    {
        // --help and --version are answered without a window, so also where there is no display.
        const auto args = getCommandLineParameterArray();

        if (args.contains ("--help") || args.contains ("-h"))
        {
            std::cout << helpText() << std::flush;
            return false;
        }

        if (args.contains ("--version"))
        {
            std::cout << getApplicationName() << " " << VASK_VERSION << std::endl;
            return false;
        }

        // Without a display there is no window to open: said, and the program ends.
        if (! hasDisplay())
        {
            std::cerr << getApplicationName() << ": no graphical display could be opened (is DISPLAY set?); "
                         "the editor runs on a desktop (tonsel-cli works without one)." << std::endl;
            setApplicationReturnValue (1);
            return false;
        }

        // A second start in the same session hands the file it was given (as a full path, or an
        // empty text) to the running program, which opens it and comes to the front; this one
        // says so and goes. One that reaches no running program starts as the first.
        fileGiven = fileToOpen (getCommandLineParameterArray());

        if (InstanceHandOver::isSupported()
            && InstanceHandOver::handToRunningInstance (fileGiven == juce::File() ? juce::String() : fileGiven.getFullPathName()))
        {
            std::cout << getApplicationName() << " is already running on this display"
                      << (fileGiven == juce::File() ? juce::String (": it was brought to the front.")
                                                    : ": " + fileGiven.getFullPathName().quoted() + " was handed to it.")
                      << std::endl;
            return false;
        }

        return juce::JUCEApplicationBase::initialiseApp();
    }

    /** The mapping file a start names (a desktop's "open with"): the first argument that is
        neither an option nor an option's value, taken as given, absolute or relative to this
        process's folder, never expanded; none when there is no such argument. */
    juce::File fileToOpen (const juce::StringArray& args) const
    {
        const auto takesValue = optionsWithValues();

        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i].startsWith ("-"))
            {
                if (takesValue.contains (args[i]))
                    ++i;

                continue;
            }

            if (args[i].isEmpty())
                continue;

            return args[i].startsWithChar ('/') ? juce::File (args[i])
                                                : juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }

        return {};
    }

    /** What --help prints. */
    virtual juce::String helpText() const
    {
        return "Usage: Tonsel [FILE.vask]\n"
               "       Tonsel --help | --version\n\n"
               "The editor and firmware upgrader of the Tonvela S (Harmek III) keyboards. A mapping file\n"
               "given is loaded as Load File does; when the editor already runs on this display, the file\n"
               "is handed to it. tonsel-cli does the same work without a display.\n";
    }

    /** Whether a window can be shown at all: a desktop with at least one screen. */
    static bool hasDisplay()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    /** The options of the program that take the next argument as their value. */
    virtual juce::StringArray optionsWithValues() const     { return {}; }

    /** Loads a mapping file in the editor as Load File does. */
    void openMappingFile (const juce::File& file)
    {
        if (mainWindow != nullptr)
            if (auto* editor = dynamic_cast<ContentComponent*> (mainWindow->getContentComponent()))
                editor->openMapping (file);
    }

    /** The window title: the application's name and version. */
    virtual juce::String windowTitle()                      { return getApplicationName() + " " + getApplicationVersion(); }

    void initialise (const juce::String&) override
    {
        // Every box and chooser from here on is shown in a window, and every window in the one look.
        orvik::WindowDialogs::install();
        orvik::Look::install();

        if (InstanceHandOver::isSupported())
            handOver = std::make_unique<InstanceHandOver> ([this] (const juce::String& commandLine) { anotherInstanceStarted (commandLine); });

        // A signal to quit is the desktop's quit request: it waits for a firmware upgrade.
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        initValueNameTables();
        initializeApplication();

        // The desktop's scale where the framework does not see it (GDK_SCALE, Xft.dpi), then
        // the size the user chose of it.
        DesktopScale::apply();
        WindowSize::applyAtStart (workspace->windowSize());
        // The one workspace of the program, made on its context and handed to the window that shows it.
        mainWindow = std::make_unique<MainWindow> (windowTitle(), *workspace);
        queuedEvents = std::make_unique<QueuedXEvents> (*mainWindow);

        // A file given at the start loads once the window is up.
        if (fileGiven != juce::File())
            juce::MessageManager::callAsync ([this] { openMappingFile (fileGiven); });
    }

    void initializeApplication()
    {
        juce::ignoreUnused (getCommandLineParameters());
        juce::ignoreUnused (orvik::MidiPorts::getInputNames(), orvik::MidiPorts::getOutputNames());

        workspace = std::make_unique<Zelmo> (context);
        workspace->restoreSettings();
    }

    void shutdown() override
    {
        quitSignals = nullptr;
        queuedEvents = nullptr;
        mainWindow = nullptr;
        handOver = nullptr;

        // A start that handed over never made a workspace.
        workspace = nullptr;
    }

    void anotherInstanceStarted (const juce::String& handedOver) override
    {
        if (mainWindow != nullptr)
            mainWindow->toFront (true);

       #if JUCE_WINDOWS
        // The framework hands over the second start's command line as it was typed; the file it
        // names is taken only when given as a full path (a relative one was meant from another folder).
        juce::StringArray words;
        words.addTokens (handedOver, " ", "\"");

        for (auto& word : words)
            word = word.unquoted();

        words.removeEmptyStrings();
        const auto file = fileToOpen (words);

        if (file != juce::File() && words.contains (file.getFullPathName(), true))
            openMappingFile (file);
       #else
        // Only a full path is taken: the second start has already resolved what it was given.
        if (handedOver.startsWithChar ('/'))
            openMappingFile (juce::File (handedOver));
       #endif
    }

    /** The desktop (a logout) or a signal asks the program to quit: at once, or, while a step
        of the firmware upgrade runs, as soon as it has ended. */
    void systemRequestedQuit() override
    {
        if (orvik::FirmwareUpgrade::mayQuitNow (true, [] { quit(); }))
            quit();
    }

    /** The user asks the program to quit (the window's close button, Alt+F4, Escape): refused
        while a step of the firmware upgrade runs, the wizard saying why. */
    static void userRequestedQuit()
    {
        if (orvik::FirmwareUpgrade::mayQuitNow (false, {}))
            quit();
    }

    //==============================================================================
    class MainWindow : public juce::DocumentWindow,
                       public WindowSize::Window,
                       private juce::Timer
    {
    public:
        MainWindow (const juce::String& title, Zelmo& w)
            : DocumentWindow (title, juce::Colour (0xffeeeeee), DocumentWindow::minimiseButton | DocumentWindow::closeButton),
              workspace (w)
        {
            setUsingNativeTitleBar (true);
            setContentOwned (new ContentComponent (workspace), true);

            // At a desktop scale where the window would not fit the screen, the program is drawn
            // smaller until it does, with room for the title bar and the frame, so that the
            // window's buttons stay on the screen.
            fitOnScreen (*this, frameAllowance);

            centreWithSize (getWidth(), getHeight());
            fixedSize = { getWidth(), getHeight() };

            // The window itself is no stop: the focus it is given goes to the editor's first
            // control, or back to the command that opened a box or chooser.
            setWantsKeyboardFocus (false);
            setVisible (true);
            setResizable (false, false);

            // A fixed size the window manager honours, so that nothing offers to maximise the
            // window: told once the framework has placed it, and again after every move (the
            // framework writes its own hints whenever it places the window); a window that
            // passed through another size while it was placed gets its own size back.
            startTimer (300);
        }

        /** What a window manager adds around the window at most: borders and a title bar. */
        static constexpr juce::Point<int> frameAllowance { 16, 48 };

        void moved() override
        {
            juce::DocumentWindow::moved();
            startTimer (300);
        }

        void timerCallback() override
        {
            stopTimer();
            keepFixedSize (*this, fixedSize);
        }

        /** The editor takes the keyboard focus whenever its window comes to the front, so
            that Tab moves through its controls from the start. */
        void activeWindowStatusChanged() override
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();

            if (isActiveWindow() && (focused == nullptr || focused == this))
                if (auto* content = getContentComponent())
                    content->grabKeyboardFocus();
        }

        /** At a size the user chose while the window is up: drawn at the new scale, made to
            fit the screen again, its one size told to the window manager before it is placed
            again in the middle of the screen. */
        void showAtChosenSize() override
        {
            // The window kept its pixels through the change of scale: its own size first.
            WindowSize::apply (workspace.windowSize());
            setSize (fixedSize.x, fixedSize.y);
            fitOnScreen (*this, frameAllowance);
            keepFixedSize (*this, fixedSize);
            centreWithSize (fixedSize.x, fixedSize.y);
            startTimer (300);
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            if (key.getKeyCode() == juce::KeyPress::escapeKey)
            {
                userRequestedQuit();
                return true;
            }

            // Ctrl+=, Ctrl+- and Ctrl+0 from wherever the focus is in the window.
            if (const auto size = WindowSize::forKey (key, workspace.windowSize()))
            {
                const auto said = WindowSize::choose (*this, workspace, *size);

                if (auto* editor = dynamic_cast<ContentComponent*> (getContentComponent()))
                    editor->getStatusLine().say (said);

                return true;
            }

            return juce::Component::keyPressed (key);
        }

        void closeButtonPressed() override
        {
            userRequestedQuit();
        }

    private:
        Zelmo& workspace;
        /** The one size of the window: what its content needs. */
        juce::Point<int> fixedSize;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

protected:
    /** The editor's window, once the application has started. */
    juce::DocumentWindow* getMainWindow() const             { return mainWindow.get(); }

    /** What the program holds for its whole run: made first, ended last. */
    ProgramContext context;

private:
    std::unique_ptr<Zelmo> workspace;
    std::unique_ptr<InstanceHandOver> handOver;
    std::unique_ptr<QuitSignals> quitSignals;
    juce::File fileGiven;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<QueuedXEvents> queuedEvents;
};
