#pragma once

namespace orvik
{

/** How the windows show every box, dialog, choice and file chooser of the seam: the
    framework's boxes and dialogs (a box or dialog shown over another modal window stays above
    it), a ListChooserComponent for a choice, the framework's own file chooser with the focus in
    the name field; the window active before a chooser or dialog gets the focus back after it. */
class WindowDialogs : public Dialogs::Presenter
{
public:
    /** Makes the seam show its questions in windows, for the rest of the program. Every
        program or component with windows calls it before it may ask anything; calling it again
        changes nothing. */
    static void install();

    /** A component in a dialog that is not waited for; the dialog owns it, Escape closes it. An
        answerer in place is shown it instead. */
    static void showAsync (std::unique_ptr<juce::Component> content, const juce::String& title);

    using Kind = Dialogs::Kind;

    void showMessage (Kind kind, const juce::String& title, const juce::String& text, bool waitForIt) override;
    bool askOkCancel (Kind kind, const juce::String& title, const juce::String& text,
                      const juce::String& okText, const juce::String& cancelText, WindowPart associated) override;
    int askChoice (Kind kind, const juce::String& title, const juce::String& text, const juce::String& firstText,
                   const juce::String& secondText, WindowPart associated) override;
    std::optional<juce::String> askText (Kind kind, const juce::String& title, const juce::String& text,
                                         const juce::String& offered, const juce::String& okText, WindowPart associated) override;
    int runModal (WindowPart content, const juce::String& title, WindowPart centreAround,
                  bool escapeCloses, std::function<bool()> mayClose) override;
    std::optional<int> choose (const ListChoice& choice, const juce::String& title, WindowPart centreAround) override;
    juce::File chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern, bool saving) override;
};

} // namespace orvik
