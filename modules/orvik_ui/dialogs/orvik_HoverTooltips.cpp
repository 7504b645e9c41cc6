namespace orvik
{

HoverTooltips::HoverTooltips (juce::Component& c, int millisecondsBeforeTipAppears)
    : owner (c), delayMs (millisecondsBeforeTipAppears)
{
    owner.addMouseListener (this, true);
}

HoverTooltips::~HoverTooltips()
{
    stopTimer();
    owner.removeMouseListener (this);
    window = nullptr;
}

void HoverTooltips::moved()
{
    if (window == nullptr)
        window = std::make_unique<juce::TooltipWindow> (&owner, delayMs);

    startTimer (restMs);
}

void HoverTooltips::mouseEnter (const juce::MouseEvent&)
{
    // The framework also reports an entry when the pointer leaves a window: only one that is
    // really over the component counts.
    if (owner.getScreenBounds().contains (juce::Desktop::getMousePosition()))
        moved();
}

void HoverTooltips::mouseExit (const juce::MouseEvent& e)
{
    // Leaving one control for the next is not leaving the component.
    if (owner.getLocalBounds().contains (e.getEventRelativeTo (&owner).getPosition()))
        return;

    stopTimer();
    window = nullptr;
}

void HoverTooltips::timerCallback()
{
    stopTimer();
    window = nullptr;
}

} // namespace orvik
