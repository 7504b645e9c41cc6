#pragma once

#include "Buttons.h"

#include <map>

/** The picture of the keyboard with one mappable control over each physical control. */
class MixerSection : public juce::Component,
                     public juce::Button::Listener,
                     private juce::Timer
{
public:
    /** The panel of the workspace's current map. */
    explicit MixerSection (Zelmo& workspace);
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

    /** The name the picture shows under a control ("Flip", "Sus" ...), or an empty text. */
    juce::String getLabelText (int id) const;

    static constexpr juce::uint32 selectedColour = 0x706655a8;

    /** A short glow over the control, fading out within half a second: the keyboard has just
        reported it. */
    void showActivity (int id);

    /** How strong a control's glow is now, from 0 (none) to 1 (just reported). */
    float activityOf (int id) const;

    static constexpr double activityMs = 450.0;

    /** Marks the controls whose settings differ from their mode's factory map (a dot in the
        corner; a control's tooltip says so). */
    void showChanged (const juce::Array<int>& ids);
    const juce::Array<int>& getChanged() const noexcept     { return changed; }

    void paintOverChildren (juce::Graphics&) override;

private:
    Zelmo& workspace;

    struct Placed
    {
        std::unique_ptr<MappableButton> control;
        std::unique_ptr<juce::Label> label;
        int id;
        juce::Rectangle<int> bounds;
    };

    Placed& add (int id, const char* labelText, juce::Rectangle<int> bounds, const juce::String& name, bool disabled);
    void keepLabelsApart();
    void bindControl (Placed& p, CtKind kind, bool transparent);
    void timerCallback() override;

    std::map<int, double> activity;     // control identifier -> when it was last reported
    juce::Array<int> changed;

    juce::Image kbd3, knoNor, monNor;
    std::unique_ptr<juce::ImageComponent> keyboardPicture, jogPicture, buttonPicture;
    std::vector<Placed> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerSection)
};
