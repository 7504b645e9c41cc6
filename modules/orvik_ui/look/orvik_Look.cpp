namespace orvik
{

juce::LookAndFeel_V4::ColourScheme Look::palette()
{
    // Dark text on light surfaces; a selection is a light blue the same dark text reads on,
    // so the lighter details of a selected row (a file's size and date) read too.
    return { background(),              // windowBackground
             juce::Colour (0xffffffff), // widgetBackground
             juce::Colour (0xffffffff), // menuBackground
             juce::Colour (0xff6b6b6b), // outline
             juce::Colour (0xff1a1a1a), // defaultText
             juce::Colour (0xff2f6fb0), // defaultFill
             juce::Colour (0xff101010), // highlightedText
             juce::Colour (0xffc4daf5), // highlightedFill
             juce::Colour (0xff1a1a1a)  // menuText
    };
}

Look::Look() : juce::LookAndFeel_V4 (palette())
{
    setColour (juce::ResizableWindow::backgroundColourId, background());
    setColour (juce::DocumentWindow::textColourId, juce::Colour (0xff1a1a1a));
    setColour (juce::AlertWindow::backgroundColourId, background());
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xfffffff0));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff1a1a1a));
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xff6b6b6b));
    // Buttons, the panel's controls among them, are dark with light text, as a keyboard's are.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xff33434c));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xfff4f4f4));
    setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xffffffff));
    setColour (juce::ListBox::backgroundColourId, juce::Colour (0xffffffff));
    setColour (juce::ListBox::outlineColourId, juce::Colour (0xff6b6b6b));
    setColour (juce::FileChooserDialogBox::titleTextColourId, juce::Colour (0xff1a1a1a));
    setColour (juce::ProgressBar::backgroundColourId, juce::Colour (0xffffffff));
    setColour (juce::ProgressBar::foregroundColourId, juce::Colours::skyblue);
}

namespace
{
    /** The one look lives until the framework shuts down, so the pictures it keeps (the file
        chooser's folder and file symbols) go with the framework's other objects. */
    struct LookHolder : private juce::DeletedAtShutdown
    {
        ~LookHolder() override;
        Look look;
        bool installed = false;
    };

    LookHolder* lookHolder = nullptr;

    LookHolder::~LookHolder()
    {
        // The desktop was made before the look was installed, so it is still there.
        if (installed)
            juce::LookAndFeel::setDefaultLookAndFeel (nullptr);

        lookHolder = nullptr;
    }
}

Look& Look::get()
{
    if (lookHolder == nullptr)
        lookHolder = new LookHolder();

    return lookHolder->look;
}

void Look::install()
{
    // The desktop first, so that it is still there when the look goes at shutdown.
    auto& desktop = juce::Desktop::getInstance();
    desktop.setDefaultLookAndFeel (&get());
    lookHolder->installed = true;
}

juce::Font Look::getTextButtonFont (juce::TextButton&, int)
{
    return buttonFont();
}

void Look::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour, bool highlighted, bool down)
{
    juce::LookAndFeel_V4::drawButtonBackground (g, button, colour, highlighted, down);

    // A button that draws no background of its own (the panel's controls) keeps none.
    if (! colour.isTransparent())
    {
        g.setColour (button.findColour (juce::ComboBox::outlineColourId).withAlpha (button.isEnabled() ? 1.0f : 0.5f));
        g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (0.5f), 4.0f, 1.0f);
    }

    if (button.hasKeyboardFocus (false))
        KeyboardUse::drawFocusOutline (g, button.getLocalBounds().toFloat());
}

void Look::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down)
{
    juce::LookAndFeel_V4::drawToggleButton (g, button, highlighted, down);

    if (button.hasKeyboardFocus (false))
        KeyboardUse::drawFocusOutline (g, button.getLocalBounds().toFloat());
}

void Look::drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH,
                         juce::ComboBox& box)
{
    juce::LookAndFeel_V4::drawComboBox (g, width, height, down, buttonX, buttonY, buttonW, buttonH, box);

    if (box.hasKeyboardFocus (true))
        KeyboardUse::drawFocusOutline (g, box.getLocalBounds().toFloat());
}

void Look::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    juce::LookAndFeel_V4::drawTextEditorOutline (g, width, height, editor);

    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        KeyboardUse::drawFocusOutline (g, { 0.0f, 0.0f, (float) width, (float) height });
}

void Look::drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height, double progress, const juce::String& text)
{
    // The percentage in the text colour, over the filled part and the empty part alike.
    const auto area = juce::Rectangle<int> (width, height).toFloat().reduced (0.5f);
    const auto corner = (float) height * 0.5f;
    g.setColour (bar.findColour (juce::ProgressBar::backgroundColourId));
    g.fillRoundedRectangle (area, corner);

    if (progress >= 0.0 && progress <= 1.0)
    {
        juce::Path filled;
        filled.addRoundedRectangle (area.withWidth (juce::jmax (area.getHeight(), area.getWidth() * (float) progress)), corner);
        g.saveState();
        g.reduceClipRegion (area.withWidth (area.getWidth() * (float) progress).toNearestInt());
        g.setColour (bar.findColour (juce::ProgressBar::foregroundColourId));
        g.fillPath (filled);
        g.restoreState();
    }

    g.setColour (findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (area, corner, 1.0f);

    if (text.isNotEmpty())
    {
        g.setColour (juce::Colour (0xff1a1a1a));
        g.setFont ((float) height * 0.6f);
        g.drawText (text, 0, 0, width, height, juce::Justification::centred, false);
    }
}

void Look::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    const auto bounds = alert.getLocalBounds();
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRect (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRect (bounds, 1);

    // The symbol sits inside the box, beside the text, in the space the box keeps for it.
    constexpr int iconSpace = 80;
    auto used = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        const auto icon = juce::Rectangle<float> (16.0f, 24.0f, 48.0f, 48.0f);
        const auto warning = alert.getAlertType() == juce::MessageBoxIconType::WarningIcon;
        juce::Path shape;

        if (warning)
            shape.addTriangle (icon.getCentreX(), icon.getY(), icon.getRight(), icon.getBottom(), icon.getX(), icon.getBottom());
        else
            shape.addEllipse (icon);

        g.setColour (warning ? juce::Colour (0xffe8a317) : juce::Colour (0xff2f6fb0));
        g.fillPath (warning ? shape.createPathWithRoundedCorners (4.0f) : shape);
        g.setColour (warning ? juce::Colour (0xff1a1a1a) : juce::Colours::white);
        g.setFont (juce::Font (28.0f, juce::Font::bold));
        const auto mark = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? "i" : (warning ? "!" : "?");
        g.drawText (mark, icon.withTrimmedTop (warning ? 12.0f : 0.0f).toNearestInt(), juce::Justification::centred, false);
        used = iconSpace;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    const juce::Rectangle<int> text (bounds.getX() + used, 30, bounds.getWidth() - used, bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    juce::ignoreUnused (textArea);
    textLayout.draw (g, text.toFloat());
}

} // namespace orvik
