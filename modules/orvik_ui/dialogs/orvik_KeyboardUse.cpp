/*
 * Gives windows a shared look that outlines the focused control, and a shared key listener that
 * lets Space press the focused button. applyTo() hooks both onto a window; the look paints each
 * control as JUCE does and then adds the outline on top. Both objects are function statics, as
 * windows only keep pointers to them.
 */
namespace orvik
{

namespace
{
    const juce::Colour focusColour { 0xff2a6ad8 };

    class FocusLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                   bool highlighted, bool down) override
        {
            juce::LookAndFeel_V4::drawButtonBackground (g, button, background, highlighted, down);

            if (button.hasKeyboardFocus (false))
                KeyboardUse::drawFocusOutline (g, button.getLocalBounds().toFloat());
        }

        void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override
        {
            juce::LookAndFeel_V4::drawToggleButton (g, button, highlighted, down);

            if (button.hasKeyboardFocus (false))
                KeyboardUse::drawFocusOutline (g, button.getLocalBounds().toFloat());
        }

        void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH,
                           juce::ComboBox& box) override
        {
            juce::LookAndFeel_V4::drawComboBox (g, width, height, down, buttonX, buttonY, buttonW, buttonH, box);

            // The focus may sit in a child of the box, such as its text editor, so children count
            // here, unlike for buttons.
            if (box.hasKeyboardFocus (true))
                KeyboardUse::drawFocusOutline (g, box.getLocalBounds().toFloat());
        }

        void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override
        {
            juce::LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);

            // A read-only editor gets no outline, since nothing can be typed there.
            if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
                KeyboardUse::drawFocusOutline (g, { 0.0f, 0.0f, (float) width, (float) height });
        }
    };

    /** Space on a focused button of the window presses it. Called once the focused component
        and those around it have left the key unhandled. */
    struct SpacePresses : public juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            return KeyboardUse::pressFocusedButton (key);
        }
    };

    SpacePresses& spacePresses()
    {
        static SpacePresses listener;
        return listener;
    }
}

juce::LookAndFeel& KeyboardUse::lookAndFeel()
{
    static FocusLookAndFeel look;
    return look;
}

void KeyboardUse::drawFocusOutline (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (focusColour);
    // The 2 pixel line is centred on its path, so moving the path in by 1 keeps it whole: for a
    // width of 100 the path runs from 1 to 99 and the line covers 0 to 100.
    g.drawRoundedRectangle (area.reduced (1.0f), 3.0f, 2.0f);
}

bool KeyboardUse::pressFocusedButton (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::spaceKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());

    // Returning false leaves the key to whoever is asked next. With no focus at all the cast gives
    // null too.
    if (button == nullptr || ! button->isEnabled() || ! button->isShowing())
        return false;

    button->triggerClick();
    return true;
}

void KeyboardUse::applyTo (juce::Component& window)
{
    window.setLookAndFeel (&lookAndFeel());
    // Removing first makes it harmless to apply this twice to one window: the listener is there
    // once, and one Space gives one click.
    window.removeKeyListener (&spacePresses());
    window.addKeyListener (&spacePresses());
}

} // namespace orvik
