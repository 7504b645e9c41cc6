/*
 * Clears a text by time seen rather than time passed: say zeroes the count and starts a timer, and
 * its ticks add the elapsed time while the editor shows, until the wanted milliseconds are
 * reached.
 */
#include "StatusLine.h"

StatusLine::StatusLine()
{
    setJustificationType (juce::Justification::centredLeft);
    setColour (juce::Label::textColourId, juce::Colour (0xff1f5130));
    setFont (juce::Font (14.0f));
    setMinimumHorizontalScale (0.75f);
}

void StatusLine::say (const juce::String& text, double seconds)
{
    setText (text, juce::dontSendNotification);
    setTooltip (text);
    visibleMs = 0.0;
    neededMs = seconds * 1000.0;
    lastTick = juce::Time::getMillisecondCounterHiRes();
    startTimer (250);
}

void StatusLine::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    // Time counts only while the editor can be seen: not behind a box or the upgrader.
    if (juce::Component::getNumCurrentlyModalComponents() == 0 && isShowing())
        visibleMs += now - lastTick;

    // Moved on while hidden too, or the first visible tick would count the whole hidden stretch.
    lastTick = now;

    if (visibleMs >= neededMs)
    {
        stopTimer();
        setText ({}, juce::dontSendNotification);
        setTooltip ({});
    }
}
