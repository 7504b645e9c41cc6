/*
 * Puts up the program's messages, questions, file choosers and dialogs. While a ScopedAnswerer is
 * alive, the calls go to its Answerer instead of opening a JUCE window, so the code that asks runs
 * unchanged either way. runModal wraps its content in a GuardedDialog, which consults a callback
 * before it closes. The current answerer is one plain pointer without a lock, so it must not be
 * changed on one thread while another opens dialogs.
 */
namespace orvik
{

namespace
{
    // Null means real windows. The object is not owned and must outlive the scope that installed
    // it.
    Dialogs::Answerer* answerer = nullptr;

    juce::MessageBoxIconType iconFor (Dialogs::Kind kind)
    {
        switch (kind)
        {
            case Dialogs::Kind::information:  return juce::MessageBoxIconType::InfoIcon;
            case Dialogs::Kind::warning:      return juce::MessageBoxIconType::WarningIcon;
            // Leaves the switch for the NoIcon return. With no default label, a compiler can warn
            // when a new Kind is not handled.
            case Dialogs::Kind::plain:        break;
        }

        return juce::MessageBoxIconType::NoIcon;
    }
}

// The answerer in force before is remembered and put back at the end, so scopes may nest but must
// end in reverse order.
Dialogs::ScopedAnswerer::ScopedAnswerer (Answerer& a) : previous (answerer)   { answerer = &a; }
Dialogs::ScopedAnswerer::~ScopedAnswerer()                                    { answerer = previous; }

void Dialogs::showMessage (Kind kind, const juce::String& title, const juce::String& text)
{
    if (answerer != nullptr)
    {
        answerer->answerMessage (kind, title, text, false);
        return;
    }

    juce::AlertWindow::showMessageBox (iconFor (kind), title, text);
}

// With an answerer the answer has been given before this returns; without one the box is still
// open when the caller goes on.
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

    // The null callback makes JUCE run the box modally and return the choice. An answerer is not
    // given the button texts.
    return juce::AlertWindow::showOkCancelBox (iconFor (kind), title, text, okText, cancelText, associated, nullptr);
}

namespace
{
    /** A dialog that asks before it closes, however the close is asked for. */
    class GuardedDialog : public juce::DialogWindow
    {
    public:
        GuardedDialog (const juce::String& title, bool escapeCloses, float scale, std::function<bool()> guard)
            : juce::DialogWindow (title, juce::Colours::lightgrey, escapeCloses, true, scale),
              mayClose (std::move (guard))
        {
            // When the window gets the focus, its content takes it, so the content's keys work
            // before anything in it has been clicked.
            setWantsKeyboardFocus (false);
        }

        // A dialog without a guard may always close. It is hidden and not deleted because it lives
        // on the stack of runModal, whose modal loop ends once it is hidden.
        void closeButtonPressed() override
        {
            if (mayClose == nullptr || mayClose())
                setVisible (false);
        }

        /** A key that reaches the window itself (nothing inside it has the focus, or the
            focus sits in a window this dialog blocks) is the content's to handle. */
        bool keyPressed (const juce::KeyPress& key) override
        {
            // The window's own handling comes first, so Escape can close it where that is allowed.
            // Content that has the focus was already offered the key on its way up; handing it
            // over again would make it act twice.
            if (juce::DialogWindow::keyPressed (key))
                return true;

            auto* content = getContentComponent();
            return content != nullptr && ! content->hasKeyboardFocus (true) && content->keyPressed (key);
        }

    private:
        std::function<bool()> mayClose;
    };
}

int Dialogs::runModal (juce::Component& content, const juce::String& title, juce::Component* centreAround, bool escapeCloses,
                       std::function<bool()> mayClose)
{
    // No window is made here, so mayClose is not called and the result is the answerer's.
    if (answerer != nullptr)
        return answerer->answerDialog (content, title);

    const auto scale = centreAround != nullptr ? juce::Component::getApproximateScaleFactorForComponent (centreAround) : 1.0f;
    GuardedDialog dialog (title, escapeCloses, scale, std::move (mayClose));
    dialog.setUsingNativeTitleBar (true);
    // The content stays the caller's. The window takes its size from it, which has to happen
    // before the centring below uses the window's width and height.
    dialog.setContentNonOwned (&content, true);
    dialog.centreAroundComponent (centreAround, dialog.getWidth(), dialog.getHeight());
    dialog.setResizable (false, false);

   #if JUCE_MODAL_LOOPS_PERMITTED
    dialog.enterModalState (true);
    return dialog.runModalLoop();
   #else
    // Builds without modal loops cannot wait for an answer: debug builds assert, and the result is
    // 0.
    jassertfalse;
    return 0;
   #endif
}

juce::File Dialogs::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    if (answerer != nullptr)
        return answerer->answerFile (title, pattern);

    juce::FileChooser chooser (title, start, pattern, true);
    // Cancelling gives an empty File, which callers must test for.
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::File Dialogs::chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    if (answerer != nullptr)
        return answerer->answerSaveFile (title, pattern);

    juce::FileChooser chooser (title, start, pattern, true);
    // The argument makes the chooser warn before an existing file is overwritten.
    return chooser.browseForFileToSave (true) ? chooser.getResult() : juce::File();
}

void Dialogs::showAsync (std::unique_ptr<juce::Component> content, const juce::String& title)
{
    if (content == nullptr)
        return;

    if (answerer != nullptr)
    {
        // The content is destroyed when this function returns, so the answerer must not keep the
        // reference.
        answerer->answerShown (*content, title);
        return;
    }

    juce::DialogWindow::LaunchOptions options;
    // Ownership passes to the launched window, which deletes the content when it closes.
    options.content.setOwned (content.release());
    options.dialogTitle = title;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;
    options.launchAsync();
}

} // namespace orvik
