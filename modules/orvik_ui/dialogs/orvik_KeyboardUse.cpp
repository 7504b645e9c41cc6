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

//==============================================================================
bool TypeAhead::keyPressed (juce::ComboBox& box, const juce::KeyPress& key)
{
    const auto c = key.getTextCharacter();

    if (c <= ' ' || key.getModifiers().isCommandDown() || key.getModifiers().isAltDown() || ! box.isEnabled())
        return false;

    const auto now = juce::Time::getMillisecondCounter();

    if (now - lastKeyMs > 1000)
        typed.clear();

    lastKeyMs = now;
    typed << juce::String::charToString (c);

    // An item whose text starts with what was typed, or whose number it is ("64" for "64) ..."),
    // from the one after the selection when the same letter is typed again. What matches nothing
    // starts a new word with the key just typed.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        const auto sameLetterAgain = typed.length() > 1 && typed.containsOnly (juce::String::charToString (c));
        const auto word = sameLetterAgain ? juce::String::charToString (c) : typed;
        const auto count = box.getNumItems();
        const auto from = sameLetterAgain || word.length() == 1 ? box.getSelectedItemIndex() + 1 : 0;

        for (int k = 0; k < count; ++k)
        {
            const auto index = (from + k) % juce::jmax (1, count);
            const auto text = box.getItemText (index);

            if ((text.startsWithIgnoreCase (word) || text.upToFirstOccurrenceOf (")", false, false).trim() == word
                 || text.fromFirstOccurrenceOf (") ", false, false).startsWithIgnoreCase (word))
                && box.isItemEnabled (box.getItemId (index)))
            {
                if (index != box.getSelectedItemIndex())
                    box.setSelectedItemIndex (index, juce::sendNotificationSync);

                return true;
            }
        }

        if (typed.length() <= 1)
            break;

        typed = juce::String::charToString (c);
    }

    return true;    // a key typed into the list is the list's, even when nothing matches
}

} // namespace orvik
