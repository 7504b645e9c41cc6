/*
 * Runs a small application whose one window shows its name and version in a fixed-size panel.
 * Start-up fills the name tables, restores the workspace's settings and then builds the window;
 * closing the window asks the application to quit, which leads to shutdown, where the window goes
 * before the workspace.
 */
#include <juce_gui_extra/juce_gui_extra.h>

#include "tonsel.h"

//==============================================================================
/** Until the editor lands, the window shows the application's name and version. */
class MainApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return "Tonvela S (Harmek III) Vask"; }
    const juce::String getApplicationVersion() override    { return "1.19"; }
    bool moreThanOneInstanceAllowed() override             { return false; }

    void initialise (const juce::String&) override
    {
        initValueNameTables();

        if (auto* workspace = Zelmo::getInstance())
            workspace->restoreSettings();

        mainWindow = std::make_unique<MainWindow> (getApplicationName() + " " + getApplicationVersion());
    }

    void shutdown() override
    {
        mainWindow = nullptr;

        if (Zelmo::getInstance() != nullptr)
            Zelmo::deleteInstance();
    }

    void systemRequestedQuit() override                     { quit(); }

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name)
            : DocumentWindow (name, juce::Colours::darkgrey, DocumentWindow::closeButton)
        {
            setUsingNativeTitleBar (true);
            // The window takes ownership of the content and, through the second argument, its
            // size. The placeholder must therefore set its size in its constructor, and centring
            // must come afterwards.
            setContentOwned (new Placeholder (name), true);
            setResizable (false, false);
            centreWithSize (getWidth(), getHeight());
            setVisible (true);
        }

        void closeButtonPressed() override
        {
            // Quits through the application instead of deleting the window here, inside its own
            // callback; shutdown() destroys it later.
            juce::JUCEApplication::getInstance()->systemRequestedQuit();
        }

    private:
        struct Placeholder : public juce::Component
        {
            explicit Placeholder (const juce::String& t) : text (t)     { setSize (640, 240); }

            void paint (juce::Graphics& g) override
            {
                g.fillAll (juce::Colour (0xff2b2f33));
                g.setColour (juce::Colours::white);
                g.setFont (juce::Font (26.0f, juce::Font::bold));
                // The text gets the 600 by 200 pixels left inside the margins, and is wrapped onto
                // at most two lines or squeezed if it is too long.
                g.drawFittedText (text, getLocalBounds().reduced (20), juce::Justification::centred, 2);
            }

            juce::String text;
        };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};

START_JUCE_APPLICATION (MainApp)
