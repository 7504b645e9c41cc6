// What the editor draws itself: the background, the panel's frame and outline, the logos
// and the "About.." hint over the maker's logo.

#include "ContentComponent.h"

void ContentComponent::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    g.fillAll (juce::Colour (0xffeeeeee));

    // Only the width follows the window: at w = 1000 the frame runs from x = 26 to 974, while y
    // stays 50 to 336.
    const juce::Rectangle<float> frame (26.0f, 50.0f, w - 52.0f, 286.0f);
    g.setColour (juce::Colour (0xffc8c8c8));
    g.fillRoundedRectangle (frame, 15.0f);
    g.setColour (juce::Colour (0xffbbbbbb));
    g.drawRoundedRectangle (frame, 15.0f, 2.0f);

    // Fixed coordinates, which do not follow the window's width as the frame does. The shape is an
    // L: above y = 219 it starts at x = 242, below at x = 138, and closeSubPath() draws the step
    // between them.
    juce::Path outline;
    outline.startNewSubPath (242.0f, 219.0f);
    outline.lineTo (242.0f, 88.0f);
    outline.lineTo (947.0f, 88.0f);
    outline.lineTo (947.0f, 330.0f);
    outline.lineTo (138.0f, 330.0f);
    outline.lineTo (138.0f, 219.0f);
    outline.closeSubPath();
    g.setColour (juce::Colour (0xff999999));
    g.strokePath (outline, juce::PathStrokeType (1.0f));

    paintLogos (g);

    // Comes after the logos so that the hint lies over them; 10 up and 20 high centres it
    // vertically on the pointer.
    if (logoHover)
    {
        const juce::Rectangle<float> box (lastMousePosition.x, lastMousePosition.y - 10.0f, 51.8f, 20.0f);
        g.setColour (juce::Colour (0xdfffffff));
        g.fillRoundedRectangle (box, 5.0f);
        g.setColour (juce::Colours::black);
        g.drawText ("About..", juce::Rectangle<int> ((int) box.getX(), (int) box.getY(), 51, 20),
                    juce::Justification::centred, true);
    }
}

void ContentComponent::paintLogos (juce::Graphics& g)
{
    // stretchToFit ignores the image's own proportions, so the area alone decides them.
    g.drawImage (orvikLogo, orvikLogoArea(), juce::RectanglePlacement::stretchToFit);
    g.drawImage (prodLogo, prodLogoArea(), juce::RectanglePlacement::stretchToFit);
}
