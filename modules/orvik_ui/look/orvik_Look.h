#pragma once

namespace orvik
{

/** The one look of every window of the program: the editor, the upgrader, every box, chooser,
    file chooser, list, menu and tooltip. Light, on the editor's own background, with dark text
    that keeps a contrast of at least 4.5:1 against whatever it is drawn on, one font for every
    button, symbols drawn inside their box, and an outline around what has the keyboard focus. */
class Look : public juce::LookAndFeel_V4
{
public:
    Look();

    /** The palette every window is drawn from. */
    static juce::LookAndFeel_V4::ColourScheme palette();

    /** The editor's background, which every window shares. */
    static juce::Colour background()                { return juce::Colour (0xffeeeeee); }

    /** The one look, made on first use and kept until the framework shuts down. */
    static Look& get();

    /** Makes the one look the look of every window, including those made before (the
        program's start does; it meets the desktop). Every box, dialog and chooser has it
        whatever the default is (KeyboardUse). */
    static void install();

    /** The font of every text button, whatever its size. */
    static juce::Font buttonFont()                  { return juce::Font (14.0f); }

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress, const juce::String& text) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
};

} // namespace orvik
