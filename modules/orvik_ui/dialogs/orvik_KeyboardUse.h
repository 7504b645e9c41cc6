#pragma once

namespace orvik
{

/** What makes a window usable from the keyboard alone: an outline around the button, switch,
    box or list that has the keyboard focus, so that Tab shows where it went, and Space pressing
    a focused button (or switch) as Return does. The editor's boxes, the upgrader, every box,
    dialog and file chooser have it. */
struct KeyboardUse
{
    /** Gives a window (and everything in it) the outline and the Space key. */
    static void applyTo (juce::Component& window);

    /** Presses the focused button of a window for Space; false for any other key or focus. */
    static bool pressFocusedButton (const juce::KeyPress& key);

    /** Draws the outline of the focus around a component's area, in the component's graphics. */
    static void drawFocusOutline (juce::Graphics& g, juce::Rectangle<float> area);

    /** The look every keyboard-usable window shares: the program's one look, with the outline. */
    static juce::LookAndFeel& lookAndFeel();
};

//==============================================================================
/** Typing the start of an item's text (or its number) in a focused list chooses that item, as
    in the lists of every desktop; what is typed within a second counts as one word. */
struct TypeAhead
{
    /** True when the key was taken: the box then has the item chosen, with its notification. */
    bool keyPressed (juce::ComboBox& box, const juce::KeyPress& key);

private:
    juce::String typed;
    juce::uint32 lastKeyMs = 0;
};

/** A list whose items are chosen by typing, as TypeAhead says. */
class TypingComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    bool keyPressed (const juce::KeyPress& key) override
    {
        return typeAhead.keyPressed (*this, key) || juce::ComboBox::keyPressed (key);
    }

private:
    TypeAhead typeAhead;
};

} // namespace orvik
