namespace orvik
{

namespace
{
    const juce::Colour focusColour { 0xff2a6ad8 };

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
    return Look::get();
}

void KeyboardUse::drawFocusOutline (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (focusColour);
    g.drawRoundedRectangle (area.reduced (1.0f), 3.0f, 2.0f);
}

bool KeyboardUse::pressFocusedButton (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::spaceKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    auto* button = dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent());

    if (button == nullptr || ! button->isEnabled() || ! button->isShowing())
        return false;

    button->triggerClick();
    return true;
}

void KeyboardUse::applyTo (juce::Component& window)
{
    window.setLookAndFeel (&lookAndFeel());
    window.removeKeyListener (&spacePresses());
    window.addKeyListener (&spacePresses());
}

} // namespace orvik
