/*
 * Runs the editor as a single instance. A second start passes its command line to the first and
 * ends, while the first listens for such starts, prepares tables, ports and settings, and then
 * opens the editor's window. A later start only brings that window to the front. Derived programs
 * can change the title, the single-instance rule and the reaction to a later start through the
 * virtual methods.
 */
#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "ContentComponent.h"
#include "InstanceHandOver.h"

//==============================================================================
class MainApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return "Tonvela S (Harmek III) Vask"; }
    const juce::String getApplicationVersion() override    { return "V" + juce::String (VASK_VERSION); }
    bool moreThanOneInstanceAllowed() override             { return false; }

    bool initialiseApp() override
    {
        // A second start hands its command line to the running program and goes.
        if (! moreThanOneInstanceAllowed() && InstanceHandOver::handToRunningInstance (getCommandLineParameters()))
            return false;

        // The base class goes on to call initialise(). Returning false above skips that, but the
        // framework still calls shutdown(), so shutdown() has to cope with nothing having been
        // built.
        return juce::JUCEApplicationBase::initialiseApp();
    }

    /** The window title: the application's name and version. */
    virtual juce::String windowTitle()                      { return getApplicationName() + " " + getApplicationVersion(); }

    void initialise (const juce::String&) override
    {
        // Listening begins before the window exists, so a start that arrives early must find a
        // null window acceptable. The callback captures this object, which is why shutdown()
        // releases the listener.
        if (! moreThanOneInstanceAllowed())
            handOver = std::make_unique<InstanceHandOver> ([this] (const juce::String& commandLine) { anotherInstanceStarted (commandLine); });

        initValueNameTables();
        initializeApplication();
        mainWindow = std::make_unique<MainWindow> (windowTitle());
    }

    void initializeApplication()
    {
        juce::ignoreUnused (getCommandLineParameters());
        juce::ignoreUnused (orvik::MidiPorts::getInputNames(), orvik::MidiPorts::getOutputNames());

        if (auto* workspace = Zelmo::getInstance())
            workspace->restoreSettings();
    }

    void shutdown() override
    {
        // The window goes first, while the workspace its content may refer to is still alive. The
        // listener follows, so that no later start can call back into a program that is closing.
        mainWindow = nullptr;
        handOver = nullptr;

        // A start that handed over never made a workspace, and must not make one now.
        if (Zelmo::getInstanceWithoutCreating() != nullptr)
            Zelmo::deleteInstance();
    }

    void anotherInstanceStarted (const juce::String&) override
    {
        // Null until the window is built and again once shutdown has begun. The argument also asks
        // for keyboard focus.
        if (mainWindow != nullptr)
            mainWindow->toFront (true);
    }

    void systemRequestedQuit() override                     { quit(); }

    //==============================================================================
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& title)
            : DocumentWindow (title, juce::Colour (0xffeeeeee), DocumentWindow::minimiseButton | DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            // The window owns the content and takes its size from it, so centring has to follow.
            setContentOwned (new ContentComponent(), true);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
            setResizable (false, false);
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            // Reached only when the focused child left the key unused. Escape calls quit()
            // directly and so bypasses any override of systemRequestedQuit(), which the close
            // button does go through. Returning true marks the key as used.
            if (key.getKeyCode() == juce::KeyPress::escapeKey)
            {
                juce::JUCEApplication::getInstance()->quit();
                return true;
            }

            return juce::Component::keyPressed (key);
        }

        void closeButtonPressed() override
        {
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

protected:
    /** The editor's window, once the application has started. */
    juce::DocumentWindow* getMainWindow() const             { return mainWindow.get(); }

private:
    // Declared before the window, so if members are destroyed without a shutdown the window still
    // goes first.
    std::unique_ptr<InstanceHandOver> handOver;
    std::unique_ptr<MainWindow> mainWindow;
};
