#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The line under the panel that says what a command did. A text stays for a few seconds
    once nothing modal (a box, the upgrader) hides the editor, so it is seen; its tooltip holds
    the whole text where the line cuts it. */
class StatusLine : public juce::Label,
                   private juce::Timer
{
public:
    StatusLine();

    /** Shows the text for at least the given seconds of the editor being visible. */
    void say (const juce::String& text, double seconds = 6.0);

private:
    void timerCallback() override;
    double visibleMs = 0.0, neededMs = 0.0, lastTick = 0.0;
};
