#pragma once

namespace orvik
{

class Context;

/** What the windows show and show over: the windows' module gives the type (its Part), so that
    the seam carries a window's part without knowing what it is. */
template <typename T> struct WindowParts;

/** A part of a window, or none: what a box or chooser is shown over, or what a dialog shows.
    It is made from a pointer to (or a window's part itself) where the windows' types are known,
    and looked into only there (the presenter, answerers that stand in for the user). */
class WindowPart
{
public:
    WindowPart() = default;
    WindowPart (std::nullptr_t) noexcept {}

    template <typename T, typename Part = typename WindowParts<T>::Part>
    WindowPart (T* part) noexcept : address (part != nullptr ? static_cast<void*> (static_cast<Part*> (part)) : nullptr) {}

    template <typename T, typename Part = typename WindowParts<T>::Part, std::enable_if_t<std::is_class_v<T> && ! std::is_same_v<std::decay_t<T>, WindowPart>, int> = 0>
    WindowPart (T& part) noexcept : WindowPart (&part) {}

    /** The part as the windows' type; nullptr for none. */
    template <typename Part>
    Part* as() const noexcept                   { return static_cast<Part*> (address); }

    bool isEmpty() const noexcept               { return address == nullptr; }

private:
    void* address = nullptr;
};

/**
    A decision between the entries of a list: what is offered, which entry is shown chosen
    first, and which entries may be confirmed. The windows show it in a chooser; the tool and
    the tests answer it directly, under the same rule.
*/
struct ListChoice
{
    juce::StringArray entries;

    /** The entry shown chosen first; out of range, the nearest entry. */
    int preselected = 0;

    /** What an empty list says: what was looked for and what to check. */
    juce::String emptyText;

    /** Whether the entry with this text may be confirmed (the text is empty when the list is);
        when not given, every entry may. */
    std::function<bool (const juce::String&)> accepts;

    /** Confirmed with the entry shown first as soon as it is shown (automatic mode). */
    bool confirmAtOnce = false;

    /** What each entry stands for when it is more than its text: child i for entry i. */
    juce::ValueTree details;

    /** Which chooser the windows show it in: a plain list, the upgrader's device chooser or
        its firmware chooser. */
    enum class Chooser { list, device, firmware };
    Chooser shownIn = Chooser::list;

    /** The entry shown chosen first: -1 for an empty list. */
    int shownFirst() const;

    /** The entry's text; empty for -1 (nothing to choose from). */
    juce::String textOf (int index) const       { return index >= 0 ? entries[index] : juce::String(); }

    /** Whether confirming this entry is taken: an entry of the list (or -1 when the list is
        empty) that the rule accepts. */
    bool mayConfirm (int index) const;
};

/** Every box, dialog and file chooser the editor, the upgrader and the tool show goes through
    here, so that tests and the tool can answer them. It shows nothing itself: the windows' way
    of showing them (a Presenter) is put in place by whatever has windows; with no presenter
    and no answerer, every question is answered as if cancelled and a message goes to the
    standard error. */
struct Dialogs
{
    enum class Kind { information, warning, plain };

    /** A modal message box; returns when it is dismissed. */
    static void showMessage (Kind kind, const juce::String& title, const juce::String& text);

    /** A message box that is not waited for. */
    static void showMessageAsync (Kind kind, const juce::String& title, const juce::String& text);

    /** An OK/Cancel box (with other button texts when given); true for OK. */
    static bool askOkCancel (Kind kind, const juce::String& title, const juce::String& text,
                             const juce::String& okText = {}, const juce::String& cancelText = {},
                             WindowPart associated = nullptr);

    /** A box with two choices and Cancel (Escape cancels too); 1 for the first, 2 for the
        second, 0 for Cancel. */
    static int askChoice (Kind kind, const juce::String& title, const juce::String& text, const juce::String& firstText,
                          const juce::String& secondText, WindowPart associated = nullptr);

    /** A box asking for a line of text, offering the text given first; the text confirmed with
        OK (or Return), nothing for Cancel (or Escape). */
    static std::optional<juce::String> askText (Kind kind, const juce::String& title, const juce::String& text,
                                                const juce::String& offered, const juce::String& okText = {},
                                                WindowPart associated = nullptr);

    /** A component in a modal dialog (native title bar, not resizable); returns the dialog's
        result. When mayClose is given, every way of closing the dialog (its close button, the
        window manager, Escape) asks it first and is refused while it says no. */
    static int runModal (WindowPart content, const juce::String& title, WindowPart centreAround, bool escapeCloses,
                         std::function<bool()> mayClose = {});

    /** The choice in a chooser with "OK" and "Cancel"; the confirmed entry's index (-1 when
        the list was empty and that was confirmed), nothing when cancelled. An answer the
        choice's rule does not take counts as cancelled. */
    static std::optional<int> choose (const ListChoice& choice, const juce::String& title, WindowPart centreAround);

    /** The file chooser; an empty file when nothing is chosen. */
    static juce::File chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern);

    /** The chooser of a file to write (it asks before replacing one); an empty file
        when nothing is chosen. */
    static juce::File chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& pattern);

    /** How many boxes, choices and file choosers are being waited for (runModal aside): code
        beneath them is stopped until the user answers. */
    static int answersAwaited() noexcept;

    /** What stands in for the user: answers every box, dialog and chooser instead of showing it. */
    struct Answerer
    {
        virtual ~Answerer() = default;
        virtual bool answerMessage (Kind kind, const juce::String& title, const juce::String& text, bool isQuestion) = 0;

        /** A box with two choices and Cancel: 1, 2 or 0; by default the question's yes or no. */
        virtual int answerChoice (Kind kind, const juce::String& title, const juce::String& text)
        {
            return answerMessage (kind, title, text, true) ? 1 : 2;
        }
        virtual int answerDialog (WindowPart content, const juce::String& title) = 0;

        /** A line of text to confirm, or nothing to cancel; by default the text offered when the
            question is answered yes. */
        virtual std::optional<juce::String> answerText (Kind kind, const juce::String& title, const juce::String& text,
                                                        const juce::String& offered)
        {
            return answerMessage (kind, title, text, true) ? std::optional<juce::String> (offered) : std::nullopt;
        }

        /** The entry to confirm (-1: the empty list as it is), or nothing to cancel. */
        virtual std::optional<int> answerList (const ListChoice& choice, const juce::String& title) = 0;
        virtual juce::File answerFile (const juce::String& title, const juce::String& pattern) = 0;
        virtual juce::File answerSaveFile (const juce::String& title, const juce::String& pattern)  { return answerFile (title, pattern); }

        /** The file to write, given the one the chooser proposes (its folder and name). */
        virtual juce::File answerSaveFileFrom (const juce::String& title, const juce::String& pattern, const juce::File& proposed)
        {
            juce::ignoreUnused (proposed);
            return answerSaveFile (title, pattern);
        }
        virtual void answerShown (WindowPart, const juce::String& title)                            { juce::ignoreUnused (title); }
    };

    /** The answerer in the user's place now, or null. */
    static Answerer* currentAnswerer() noexcept;

    /** How the windows show boxes, dialogs, choices and file choosers to the user. */
    struct Presenter
    {
        virtual ~Presenter() = default;
        virtual void showMessage (Kind kind, const juce::String& title, const juce::String& text, bool waitForIt) = 0;
        virtual bool askOkCancel (Kind kind, const juce::String& title, const juce::String& text,
                                  const juce::String& okText, const juce::String& cancelText, WindowPart associated) = 0;
        virtual int askChoice (Kind kind, const juce::String& title, const juce::String& text, const juce::String& firstText,
                               const juce::String& secondText, WindowPart associated) = 0;
        virtual std::optional<juce::String> askText (Kind kind, const juce::String& title, const juce::String& text,
                                                     const juce::String& offered, const juce::String& okText,
                                                     WindowPart associated) = 0;
        virtual int runModal (WindowPart content, const juce::String& title, WindowPart centreAround,
                              bool escapeCloses, std::function<bool()> mayClose) = 0;
        virtual std::optional<int> choose (const ListChoice& choice, const juce::String& title, WindowPart centreAround) = 0;
        virtual juce::File chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern, bool saving) = 0;
    };

    /** Puts the windows' presenter in place for the rest of the context in use (null: none). */
    static void setPresenter (Presenter* presenter) noexcept;

    /** Puts an Answerer in the user's place, in the context in use, for as long as it lives;
        the one answering before comes back in that context when it ends. */
    class ScopedAnswerer
    {
    public:
        explicit ScopedAnswerer (Answerer& answerer);
        ~ScopedAnswerer();

    private:
        Context& context;
        Answerer* const previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedAnswerer)
    };
};

} // namespace orvik
