#pragma once

namespace orvik
{

/** The tooltips of a component and everything inside it, at no cost while the mouse is away.

    The framework's tooltip window looks at the mouse ten times a second for as long as it
    lives. This one makes it when the mouse comes into the component or moves over it, and
    lets it go when the mouse leaves, or has not moved for ten seconds (a tip shown stays that
    long), so an editor nobody touches makes no such work. */
class HoverTooltips : private juce::MouseListener,
                      private juce::Timer
{
public:
    HoverTooltips (juce::Component& owner, int millisecondsBeforeTipAppears);
    ~HoverTooltips() override;

    /** The framework's tooltip window while the mouse is over the component; otherwise null. */
    juce::TooltipWindow* getWindow() const noexcept     { return window.get(); }

    static constexpr int restMs = 10000;

private:
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override   { moved(); }
    void mouseDrag (const juce::MouseEvent&) override   { moved(); }
    void mouseExit (const juce::MouseEvent&) override;
    void timerCallback() override;
    void moved();

    juce::Component& owner;
    const int delayMs;
    std::unique_ptr<juce::TooltipWindow> window;
};

} // namespace orvik
