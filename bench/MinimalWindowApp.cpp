// The yardstick for the start-up benchmark: a plain window of the editor's size, built the
// same way as the program.

#include <juce_gui_extra/juce_gui_extra.h>

class MinimalApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override       { return "Minimal Window"; }
    const juce::String getApplicationVersion() override    { return "1"; }
    bool moreThanOneInstanceAllowed() override             { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("Minimal Window", juce::Colour (0xffeeeeee), juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (true);
        auto* content = new juce::Component();
        content->setSize (979, 473);
        window->setContentOwned (content, true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
    }

    void shutdown() override                                { window = nullptr; }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (MinimalApp)
