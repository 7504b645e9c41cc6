namespace orvik
{

namespace
{
    Dialogs::Answerer* answerer = nullptr;

    juce::MessageBoxIconType iconFor (Dialogs::Kind kind)
    {
        switch (kind)
        {
            case Dialogs::Kind::information:  return juce::MessageBoxIconType::InfoIcon;
            case Dialogs::Kind::warning:      return juce::MessageBoxIconType::WarningIcon;
            case Dialogs::Kind::plain:        break;
        }

        return juce::MessageBoxIconType::NoIcon;
    }
}

void Dialogs::installForTesting (Answerer* a)    { answerer = a; }

void Dialogs::showMessage (Kind kind, const juce::String& title, const juce::String& text)
{
    if (answerer != nullptr)
    {
        answerer->answerMessage (kind, title, text, false);
        return;
    }

    juce::AlertWindow::showMessageBox (iconFor (kind), title, text);
}

void Dialogs::showMessageAsync (Kind kind, const juce::String& title, const juce::String& text)
{
    if (answerer != nullptr)
    {
        answerer->answerMessage (kind, title, text, false);
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (iconFor (kind), title, text);
}

bool Dialogs::askOkCancel (Kind kind, const juce::String& title, const juce::String& text,
                           const juce::String& okText, const juce::String& cancelText, juce::Component* associated)
{
    if (answerer != nullptr)
        return answerer->answerMessage (kind, title, text, true);

    return juce::AlertWindow::showOkCancelBox (iconFor (kind), title, text, okText, cancelText, associated, nullptr);
}

int Dialogs::runModal (juce::Component& content, const juce::String& title, juce::Component* centreAround, bool escapeCloses)
{
    if (answerer != nullptr)
        return answerer->answerDialog (content, title);

    juce::DialogWindow::LaunchOptions options;
    options.content.setNonOwned (&content);
    options.dialogTitle = title;
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = escapeCloses;
    options.useNativeTitleBar = true;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    return options.runModal();
}

juce::File Dialogs::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    if (answerer != nullptr)
        return answerer->answerFile (title, pattern);

    juce::FileChooser chooser (title, start, pattern, true);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

} // namespace orvik
