namespace orvik
{

namespace
{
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

namespace
{
    /** The window that was active before a chooser or dialog takes the keys again once it has
        gone, whatever the window manager focuses next, so the keyboard goes on where it was. */
    void giveFocusBack (const juce::Component::SafePointer<juce::Component>& window)
    {
        if (window != nullptr && window->isShowing())
            window->toFront (true);
    }

    /** Before a box, dialog or chooser takes the focus: the window that has it remembers which
        of its components had it, and gives it back to that one when it is active again (the
        framework notes it only when the window manager moves the focus, which comes after
        the new window has taken it). */
    void rememberFocus()
    {
        if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
            if (auto* peer = focused->getPeer())
                peer->handleFocusLoss();
    }

    /** Brings the modal windows to the front in their order, the top one with the focus. The
        framework's own way of doing it stacks them the wrong way round on X11 (the top one
        ends up behind the window it blocks), so a click on a blocked window hid the box or
        chooser the user had to answer. */
    void raiseModalWindows()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();

        for (int i = modal.getNumModalComponents(); --i >= 0;)
            if (auto* c = modal.getModalComponent (i))
                if (auto* top = c->getTopLevelComponent())
                    top->toFront (i == 0);
    }

    /** A window shown while another modal window is up (a box or chooser over the wizard)
        stays in the window manager's layer above normal windows: a click on the wizard or the
        editor raises them, never over it. */
    void keepAboveWhatItBlocks (juce::Component& window)
    {
        if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
            window.setAlwaysOnTop (true);
    }

    /** A message box that stays on top of everything it blocks, whatever is clicked. */
    class TopAlertWindow : public juce::AlertWindow
    {
    public:
        using juce::AlertWindow::AlertWindow;

        void inputAttemptWhenModal() override
        {
            raiseModalWindows();
            getLookAndFeel().playAlertSound();
        }
    };

    std::unique_ptr<TopAlertWindow> makeBox (Dialogs::Kind kind, const juce::String& title, const juce::String& text,
                                             juce::Component* associated)
    {
        rememberFocus();
        auto box = std::make_unique<TopAlertWindow> (title, text, iconFor (kind), associated);
        keepAboveWhatItBlocks (*box);
        KeyboardUse::applyTo (*box);
        return box;
    }
}

namespace
{
    /** A box with OK showing a message. */
    std::unique_ptr<TopAlertWindow> makeMessageBox (Dialogs::Kind kind, const juce::String& title, const juce::String& text)
    {
        auto box = makeBox (kind, title, text, nullptr);
        box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::escapeKey));
        return box;
    }
}

void WindowDialogs::showMessage (Kind kind, const juce::String& title, const juce::String& text, bool waitForIt)
{
    auto box = makeMessageBox (kind, title, text);

    if (waitForIt)
    {
        box->runModalLoop();
        return;
    }

    box->enterModalState (true, nullptr, true);
    box.release();
}

bool WindowDialogs::askOkCancel (Kind kind, const juce::String& title, const juce::String& text,
                                 const juce::String& okText, const juce::String& cancelText, WindowPart associated)
{
    auto box = makeBox (kind, title, text, componentOf (associated));
    box->addButton (okText.isNotEmpty() ? okText : juce::String ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (cancelText.isNotEmpty() ? cancelText : juce::String ("Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return box->runModalLoop() != 0;
}

int WindowDialogs::askChoice (Kind kind, const juce::String& title, const juce::String& text, const juce::String& firstText,
                              const juce::String& secondText, WindowPart associated)
{
    auto box = makeBox (kind, title, text, componentOf (associated));
    box->addButton (firstText, 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton (secondText, 2);
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    return box->runModalLoop();
}

std::optional<juce::String> WindowDialogs::askText (Kind kind, const juce::String& title, const juce::String& text,
                                                    const juce::String& offered, const juce::String& okText, WindowPart associated)
{
    auto box = makeBox (kind, title, text, componentOf (associated));
    box->addTextEditor ("text", offered);
    box->addButton (okText.isNotEmpty() ? okText : juce::String ("OK"), 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // Typing starts in the field, with the text offered chosen whole so that it is replaced
    // by what is typed: the box gives the focus it takes to the first in order, the field
    // above the buttons.
    if (auto* field = box->getTextEditor ("text"))
    {
        field->setSelectAllWhenFocused (true);
        field->setExplicitFocusOrder (1);
    }

    if (box->runModalLoop() == 0)
        return std::nullopt;

    return box->getTextEditorContents ("text");
}

namespace
{
    /** A dialog that asks before it closes, however the close is asked for. */
    class GuardedDialog : public juce::DialogWindow
    {
    public:
        GuardedDialog (const juce::String& title, bool escapeCloses, float scale, std::function<bool()> guard)
            : juce::DialogWindow (title, Look::background(), escapeCloses, true, scale),
              mayClose (std::move (guard))
        {
            // When the window gets the focus, its content takes it, so the content's keys work
            // before anything in it has been clicked.
            setWantsKeyboardFocus (false);
            KeyboardUse::applyTo (*this);
        }

        void closeButtonPressed() override
        {
            if (mayClose == nullptr || mayClose())
                setVisible (false);
        }

        // A click on a window this dialog blocks brings it back on top, with the focus.
        void inputAttemptWhenModal() override
        {
            raiseModalWindows();
            getLookAndFeel().playAlertSound();
        }

        /** A key that reaches the window itself (nothing inside it has the focus, or the
            focus sits in a window this dialog blocks) is the content's to handle. */
        bool keyPressed (const juce::KeyPress& key) override
        {
            if (juce::DialogWindow::keyPressed (key))
                return true;

            auto* content = getContentComponent();
            return content != nullptr && ! content->hasKeyboardFocus (true) && content->keyPressed (key);
        }

    private:
        std::function<bool()> mayClose;
    };
}

int WindowDialogs::runModal (WindowPart shown, const juce::String& title, WindowPart around, bool escapeCloses,
                             std::function<bool()> mayClose)
{
    auto& content = *componentOf (shown);
    auto* const centreAround = componentOf (around);
    rememberFocus();
    const auto scale = centreAround != nullptr ? juce::Component::getApproximateScaleFactorForComponent (centreAround) : 1.0f;
    GuardedDialog dialog (title, escapeCloses, scale, std::move (mayClose));
    keepAboveWhatItBlocks (dialog);
    dialog.setUsingNativeTitleBar (true);
    dialog.setContentNonOwned (&content, true);
    dialog.centreAroundComponent (centreAround, dialog.getWidth(), dialog.getHeight());
    dialog.setResizable (false, false);

   #if JUCE_MODAL_LOOPS_PERMITTED
    const juce::Component::SafePointer<juce::Component> before (juce::TopLevelWindow::getActiveTopLevelWindow());
    dialog.enterModalState (true);
    const auto result = dialog.runModalLoop();
    dialog.setVisible (false);
    giveFocusBack (before);
    return result;
   #else
    jassertfalse;
    return 0;
   #endif
}

std::optional<int> WindowDialogs::choose (const ListChoice& choice, const juce::String& title, WindowPart centreAround)
{
    std::unique_ptr<ListChooserComponent> chooser;

    switch (choice.shownIn)
    {
        case ListChoice::Chooser::device:     chooser = std::make_unique<DeviceSelectComponent> (choice); break;
        case ListChoice::Chooser::firmware:   chooser = std::make_unique<FirmwareSelectComponent> (choice); break;
        case ListChoice::Chooser::list:       chooser = std::make_unique<ListChooserComponent> (choice); break;
    }

    if (runModal (*chooser, title, centreAround, true, {}) <= 0)
        return std::nullopt;

    return chooser->getList().getSelectedItemIndex();
}

namespace
{
    /** The framework's own file chooser, the same on every desktop: the desktop's (a separate
        program that may not be installed) gives the program no way to put the focus where
        typing can start. The file name field has the focus from the start, Tab moves to the
        list and the buttons, arrows move in the list; the outline shows where the focus is. */
    juce::File browse (const juce::String& title, const juce::File& start, const juce::String& pattern, bool saving)
    {
        const auto flags = juce::FileBrowserComponent::canSelectFiles
                           | (saving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting
                                     : juce::FileBrowserComponent::openMode);
        const juce::WildcardFileFilter filter (pattern, "*", pattern);
        const auto folder = start == juce::File() ? juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                  : (start.isDirectory() ? start : start.getParentDirectory());
        juce::FileBrowserComponent browser (flags, start.existsAsFile() ? start : folder, &filter, nullptr);
        juce::FileChooserDialogBox box (title, {}, browser, saving, Look::background());
        keepAboveWhatItBlocks (box);
        KeyboardUse::applyTo (box);

        const juce::Component::SafePointer<juce::Component> before (juce::TopLevelWindow::getActiveTopLevelWindow());
        rememberFocus();

        // The window passes the focus it gets to its first stop, the file name field. Escape
        // cancels from there too (the field would otherwise keep the key to itself).
        struct EscapeCancels : public juce::KeyListener
        {
            explicit EscapeCancels (juce::Component& w) : window (w) {}

            bool keyPressed (const juce::KeyPress& key, juce::Component*) override
            {
                if (key != juce::KeyPress::escapeKey)
                    return false;

                window.exitModalState (0);
                return true;
            }

            juce::Component& window;
        } escapeCancels (box);

        box.setWantsKeyboardFocus (false);

        juce::Component::SafePointer<juce::TextEditor> nameField;

        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && ! field->isReadOnly())
            {
                field->setExplicitFocusOrder (1);
                field->addKeyListener (&escapeCancels);
                nameField = field;
            }

        box.centreWithSize (600, 440);
        box.setVisible (true);
        box.enterModalState (true);

        // Once the window manager has shown it, the chooser is the window the keys go to, even
        // over another modal window (the upgrader).
        struct RaiseOnceShown : public juce::Timer
        {
            explicit RaiseOnceShown (juce::Component& w) : window (w)   { startTimer (100); }

            void timerCallback() override
            {
                stopTimer();

                if (window.isShowing())
                    window.toFront (true);
            }

            juce::Component& window;
        } raise (box);

        const auto chosen = box.runModalLoop() != 0 ? browser.getSelectedFile (0) : juce::File();

        if (nameField != nullptr)
            nameField->removeKeyListener (&escapeCancels);

        box.setVisible (false);
        giveFocusBack (before);
        return chosen;
    }

    /** The chooser of a file to open or to save, as every file chooser of the program is shown. */
    class FileChooser
    {
    public:
        FileChooser (const juce::String& t, const juce::File& s, const juce::String& p) : title (t), start (s), pattern (p) {}

        /** The file chosen to be read; an empty file when nothing is chosen. */
        juce::File browseForFileToOpen() const     { return browse (title, start, pattern, false); }

        /** The file chosen to be written (it asks before replacing one); an empty file when nothing is chosen. */
        juce::File browseForFileToSave() const     { return browse (title, start, pattern, true); }

    private:
        const juce::String title;
        const juce::File start;
        const juce::String pattern;
    };
}

juce::File WindowDialogs::chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern, bool saving)
{
    const FileChooser chooser (title, start, pattern);
    return saving ? chooser.browseForFileToSave() : chooser.browseForFileToOpen();
}

void WindowDialogs::install()
{
    static WindowDialogs windows;
    Dialogs::setPresenter (&windows);
}

void WindowDialogs::showAsync (std::unique_ptr<juce::Component> content, const juce::String& title)
{
    if (content == nullptr)
        return;

    if (auto* answerer = Dialogs::currentAnswerer())
    {
        answerer->answerShown (content.get(), title);
        return;
    }

    juce::DialogWindow::LaunchOptions options;
    options.content.setOwned (content.release());
    options.dialogTitle = title;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = false;
    options.useBottomRightCornerResizer = false;

    if (auto* window = options.launchAsync())
        KeyboardUse::applyTo (*window);
}

} // namespace orvik
