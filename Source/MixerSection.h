#pragma once

#include "Buttons.h"

/** The picture of the keyboard with one mappable control over each physical control. */
class MixerSection : public juce::Component,
                     public juce::Button::Listener
{
public:
    MixerSection();
    ~MixerSection() override;

    /** Sets the kinds, binds every control to the current mapping and sets the colours. */
    void setButtonTypes();

    void resized() override;
    void paint (juce::Graphics&) override {}
    void buttonClicked (juce::Button*) override {}

    /** The keyboard picture component. */
    juce::ImageComponent& getKeyboardPicture()     { return *keyboardPicture; }

    /** The control bound to an identifier, or null. */
    MappableButton* findControl (int id) const;

    static constexpr juce::uint32 selectedColour = 0x706655a8;

private:
    struct Placed
    {
        std::unique_ptr<MappableButton> control;
        std::unique_ptr<juce::Label> label;
        int id;
        juce::Rectangle<int> bounds;
    };

    Placed& add (int id, const char* labelText, juce::Rectangle<int> bounds, const juce::String& name, bool disabled);
    void bindControl (Placed& p, CtKind kind, bool transparent);

    juce::Image kbd3, knoNor, monNor;
    std::unique_ptr<juce::ImageComponent> keyboardPicture, jogPicture, buttonPicture;
    std::vector<Placed> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerSection)
};
