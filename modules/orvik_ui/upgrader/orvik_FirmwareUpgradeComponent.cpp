/*
 * Lays out the upgrade wizard's window and hands clicks, keys and close requests to an
 * UpgradeSession, which decides what is allowed at the moment. The session is constructed with a
 * reference to this component, and showSessionState() reads back from it which buttons may be
 * pressed. A click on a step runs that step and then moves the keyboard focus to the furthest step
 * now enabled. The window's title is put together from a stored name and an optional quit note, so
 * either can change without losing the other.
 */
namespace orvik
{

namespace
{
    const juce::String hintText { "If your connected Orvik product model name does not appear on the pull-down menu, select \"USB Audio Device\" as the MIDI In/Out device" };
}

//==============================================================================
FirmwareUpgradeComponent::FirmwareUpgradeComponent (int p, bool isOnline, Context& context)
    : session (context, p, isOnline, *this)
{
    WindowDialogs::install();
    tooltips = std::make_unique<HoverTooltips> (*this, 0);

    headingLabel.setText ("Upgrade Progress", juce::dontSendNotification);
    headingLabel.setJustificationType (juce::Justification::centred);
    // Lets a long heading be squeezed to 85% of its width before it is cut short; the descriptions
    // below allow no squeezing at all.
    headingLabel.setMinimumHorizontalScale (0.85f);
    addAndMakeVisible (headingLabel);
    progressBar.setPercentageDisplay (true);
    progressBar.setColour (juce::ProgressBar::foregroundColourId, juce::Colours::skyblue);
    addAndMakeVisible (progressBar);

    // Indices start at 0 but the user sees "Step 1" onwards. The layout, the enabling of buttons
    // and the click switch are written out for five steps, so a change of numSteps has to be
    // carried into them too.
    for (int i = 0; i < UpgradeHelpers::numSteps; ++i)
    {
        const auto title = "Step " + juce::String (i + 1);
        titles[(size_t) i] = std::make_unique<juce::Label> (juce::String(), title);
        titles[(size_t) i]->setJustificationType (juce::Justification::centred);
        captions[(size_t) i] = std::make_unique<juce::Label> (juce::String(), title + ":");
        captions[(size_t) i]->setJustificationType (juce::Justification::topLeft);
        descriptions[(size_t) i] = std::make_unique<juce::Label> (juce::String(), UpgradeHelpers::descriptionForStep (i, isOnline));
        descriptions[(size_t) i]->setJustificationType (juce::Justification::topLeft);
        descriptions[(size_t) i]->setMinimumHorizontalScale (1.0f);
        stepButtons[(size_t) i] = std::make_unique<juce::TextButton> (UpgradeHelpers::buttonNameForStep (i, isOnline));
        stepButtons[(size_t) i]->addListener (this);

        for (auto* c : { titles[(size_t) i].get(), captions[(size_t) i].get(), descriptions[(size_t) i].get() })
        {
            c->setColour (juce::Label::textColourId, juce::Colours::black);
            addAndMakeVisible (*c);
        }

        addAndMakeVisible (*stepButtons[(size_t) i]);
    }

    noteLabel.setText ("Note:", juce::dontSendNotification);
    hintLabel.setText (hintText, juce::dontSendNotification);

    for (auto* l : { &noteLabel, &hintLabel, &headingLabel })
    {
        l->setColour (juce::Label::textColourId, juce::Colours::black);
        addAndMakeVisible (*l);
    }

    noteLabel.setJustificationType (juce::Justification::topLeft);
    hintLabel.setJustificationType (juce::Justification::topLeft);

    updateNameButton.setTooltip ("Click here to update the displaying name of your device.");
    updateNameButton.addListener (this);
    addAndMakeVisible (updateNameButton);

    // The way out with the keyboard alone; live whenever the window may close.
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);

    // Needs the step buttons made above, since it goes through their pointers.
    showSessionState();

    // Tab goes through the buttons that can be pressed, each outlined when it has the focus;
    // the wizard itself is no stop, and its keys (A, S, M, T, O, Escape) reach it from any of them.
    setWantsKeyboardFocus (false);
    // Comes last because a change of size calls resized() at once, and that goes through the
    // labels and buttons created in the loop.
    setSize (514, 491);
}

// The setting belongs to the desktop, not to this window: once switched off, the screen saver
// stays off until a call with false.
void FirmwareUpgradeComponent::keepScreenAwake (bool awake)
{
    // The framework's screen-saver switch crashes where there is no display; there is then nothing to switch.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
        juce::Desktop::setScreenSaverEnabled (! awake);
}

FirmwareUpgradeComponent::~FirmwareUpgradeComponent()
{
    // Done in the body, while the labels and buttons still exist; the session holds a reference to
    // this component, and members are destroyed only afterwards.
    session.closeDown();
}

//==============================================================================
void FirmwareUpgradeComponent::resized()
{
    const auto w = getWidth();
    // Two lines above the progress bar, a little narrower where needed: the longest heading (the
    // way out of upgrade mode) is read whole.
    headingLabel.setBounds (8, 1, w - 16, 34);
    progressBar.setBounds (40, 36, w - 80, 24);

    // Centres five columns of 90 with a step of 96. At a width of 514 they start at 17, and the
    // last runs from 401 to 491.
    const auto firstX = w / 2 - 240;

    for (int i = 0; i < 5; ++i)
    {
        const auto x = firstX + i * 96;
        titles[(size_t) i]->setBounds (x, progressBar.getBottom() + 6, 90, 20);
        stepButtons[(size_t) i]->setBounds (x, titles[(size_t) i]->getBottom() + 6, 90, 20);
    }

    auto y = stepButtons[0]->getBottom() + 18;
    // The note stands between the first two steps, so there are six rows of 50 with gaps of 6. At
    // the constructor's size they start at y = 130 and the last ends at 460.
    const std::pair<juce::Label*, juce::Label*> rows[] = {
        { captions[0].get(), descriptions[0].get() }, { &noteLabel, &hintLabel },
        { captions[1].get(), descriptions[1].get() }, { captions[2].get(), descriptions[2].get() },
        { captions[3].get(), descriptions[3].get() }, { captions[4].get(), descriptions[4].get() }
    };

    for (const auto& [left, right] : rows)
    {
        left->setBounds (firstX, y, 70, 20);
        right->setBounds (firstX + 76, y, w - left->getRight() - 20, 50);
        y = right->getBottom() + 6;
    }

    // Both buttons lie over the lower part of the last description, 22 above its bottom edge, so a
    // long text there would run beneath them.
    updateNameButton.setBounds ((w - 120) / 2, descriptions[4]->getBottom() - 22, 120, 20);
    closeButton.setBounds (stepButtons[4]->getX(), updateNameButton.getY(), stepButtons[4]->getWidth(), 20);
}

void FirmwareUpgradeComponent::setStepDescription (int index, const juce::String& text)
{
    // An index outside 0 to numSteps - 1 is ignored.
    if (juce::isPositiveAndBelow (index, UpgradeHelpers::numSteps))
        descriptions[(size_t) index]->setText (text, juce::dontSendNotification);
}

void FirmwareUpgradeComponent::showSessionState()
{
    for (int i = 0; i < 5; ++i)
        stepButtons[(size_t) i]->setEnabled (session.isStepButtonEnabled (i));

    // Enabled only while the session would carry the action out; any other response greys the
    // button.
    updateNameButton.setEnabled (session.respondTo (UpgradeSession::Action::updateDeviceName) == UpgradeSession::Response::perform);
    closeButton.setEnabled (session.mayCloseNow());
}

void FirmwareUpgradeComponent::setWindowName (const juce::String& name)
{
    // The name is kept without the note, so repeated calls never pile notes up: "Firmware Upgrade"
    // with the note "waiting" shows as "Firmware Upgrade (waiting)". Outside a window the name is
    // only stored.
    windowName = name;
    const auto shown = quitNote.isEmpty() ? name : name + " (" + quitNote + ")";

    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->setName (shown);
    else if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (shown);
}

void FirmwareUpgradeComponent::setQuitNote (const juce::String& note)
{
    // Set before setWindowName(), which reads it. If no name was stored yet, the window's present
    // title becomes the stored one, and an empty note later brings back that plain title.
    quitNote = note;
    auto* window = findParentComponentOfClass<juce::ResizableWindow>();
    setWindowName (windowName.isNotEmpty() ? windowName : window != nullptr ? window->getName() : juce::String ("Firmware Upgrade"));
}

void FirmwareUpgradeComponent::quit()
{
    // Asks nothing itself, so mayClose() has to be checked first, as userTriedToCloseWindow()
    // does. Without a dialog around the wizard it does nothing.
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
        dialog->closeButtonPressed();
}

void FirmwareUpgradeComponent::userTriedToCloseWindow()
{
    if (mayClose())
        quit();
}

bool FirmwareUpgradeComponent::keyPressed (const juce::KeyPress& key)
{
    // A key the session took goes no further: the window around the wizard would otherwise
    // hand it back to the wizard (F1 would open the About box twice).
    UpgradeSession::Key wizardKey { key.getKeyCode() };

    if (key.getKeyCode() == juce::KeyPress::escapeKey)
        wizardKey.special = UpgradeSession::Key::Special::escape;
    else if (key.getKeyCode() == juce::KeyPress::F1Key)
        wizardKey.special = UpgradeSession::Key::Special::f1;

    return session.keyPressed (wizardKey) || juce::Component::keyPressed (key);
}

void FirmwareUpgradeComponent::buttonClicked (juce::Button* button)
{
    if (button == &updateNameButton)
    {
        session.explainDeviceNames();
        return;
    }

    if (button == &closeButton)
    {
        userTriedToCloseWindow();
        return;
    }

    // Only step clicks get this far; the two buttons above return early and leave the focus where
    // it is.
    for (int i = 0; i < 5; ++i)
    {
        if (button == stepButtons[(size_t) i].get())
        {
            switch (i)
            {
                case 0: doStep1(); break;
                case 1: doStep2(); break;
                case 2: doStep3(); break;
                case 3: doStep4(); break;
                case 4: doStep5(); break;
                default: break;
            }
        }
    }

    // The keyboard goes on with the step to take next: the last button that can be pressed.
    if (isShowing() && ! isCurrentlyBlockedByAnotherModalComponent())
        for (int i = UpgradeHelpers::numSteps; --i >= 0;)
            if (auto& next = *stepButtons[(size_t) i]; next.isEnabled() && next.isShowing())
            {
                // The search runs backwards and stops at the first match: with steps 2 and 3 both
                // enabled, step 3 gets the focus.
                next.grabKeyboardFocus();
                break;
            }
}

} // namespace orvik
