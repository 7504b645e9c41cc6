/*
 * Routes a question or message to the answerer of the context in use if one is set, otherwise to
 * its presenter, otherwise to a fallback that cancels or writes to standard error. The slots are
 * looked up again at every use, so a newly made context takes effect from the next lookup. Calls
 * that wait, runModal aside, keep an AwaitingAnswer on the stack, and answersAwaited reports that
 * count. List answers pass through ListChoice's rule before the caller sees them.
 */
namespace orvik
{

namespace
{
    /** Who answers and who shows the boxes: the context's in use. */
    Context::DialogSlots& slots() noexcept      { return Context::current().dialogs; }

    /** Counts a box, choice or file chooser while its caller waits for the answer. */
    struct AwaitingAnswer
    {
        AwaitingAnswer()    { ++counted; }
        ~AwaitingAnswer()   { --counted; }
        // Bound once, at construction, so the decrement reaches the counter that was incremented
        // even if another context comes into use during the wait.
        std::atomic<int>& counted = slots().awaited;
    };

    /** Where nothing can show a message and nothing answers it, it is not lost. */
    void writeUnshown (const juce::String& title, const juce::String& text)
    {
        std::cerr << title << ": " << text.trim() << std::endl;
    }
}

int ListChoice::shownFirst() const
{
    // With three entries, 7 gives 2 and -4 gives 0. The empty list is handled first because its
    // upper limit would be -1, below the lower one.
    return entries.isEmpty() ? -1 : juce::jlimit (0, entries.size() - 1, preselected);
}

bool ListChoice::mayConfirm (int index) const
{
    // The range is tested before the rule runs, so accepts never sees the text of an index outside
    // the list; for an empty list it is asked about an empty text.
    const auto inList = entries.isEmpty() ? index == -1 : juce::isPositiveAndBelow (index, entries.size());
    return inList && (accepts == nullptr || accepts (textOf (index)));
}

Dialogs::ScopedAnswerer::ScopedAnswerer (Answerer& a)
    : context (Context::current()), previous (context.dialogs.answerer)
{
    // The context is kept by reference so that the destructor restores the slot it changed,
    // whichever context is in use by then. Nested answerers must therefore end in reverse order,
    // and before their context does.
    context.dialogs.answerer = &a;
}

Dialogs::ScopedAnswerer::~ScopedAnswerer()                  { context.dialogs.answerer = previous; }

Dialogs::Answerer* Dialogs::currentAnswerer() noexcept      { return slots().answerer; }
void Dialogs::setPresenter (Presenter* p) noexcept          { slots().presenter = p; }
int Dialogs::answersAwaited() noexcept                      { return slots().awaited; }

namespace
{
    void deliverMessage (Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool waitForIt)
    {
        // The answerer comes first even where windows exist; it is not told whether the caller
        // waits.
        if (slots().answerer != nullptr)
            slots().answerer->answerMessage (kind, title, text, false);
        else if (slots().presenter != nullptr)
            slots().presenter->showMessage (kind, title, text, waitForIt);
        else
            writeUnshown (title, text);
    }
}

void Dialogs::showMessage (Kind kind, const juce::String& title, const juce::String& text)
{
    const AwaitingAnswer waiting;
    deliverMessage (kind, title, text, true);
}

void Dialogs::showMessageAsync (Kind kind, const juce::String& title, const juce::String& text)
{
    // Not counted as awaited, since the caller goes on without an answer.
    deliverMessage (kind, title, text, false);
}

bool Dialogs::askOkCancel (Kind kind, const juce::String& title, const juce::String& text,
                           const juce::String& okText, const juce::String& cancelText, WindowPart associated)
{
    const AwaitingAnswer waiting;

    if (slots().answerer != nullptr)
        return slots().answerer->answerMessage (kind, title, text, true);

    // Without a presenter the short circuit gives false, the same as Cancel.
    return slots().presenter != nullptr && slots().presenter->askOkCancel (kind, title, text, okText, cancelText, associated);
}

int Dialogs::askChoice (Kind kind, const juce::String& title, const juce::String& text, const juce::String& firstText,
                        const juce::String& secondText, WindowPart associated)
{
    const AwaitingAnswer waiting;

    if (slots().answerer != nullptr)
        return slots().answerer->answerChoice (kind, title, text);

    return slots().presenter != nullptr ? slots().presenter->askChoice (kind, title, text, firstText, secondText, associated) : 0;
}

std::optional<juce::String> Dialogs::askText (Kind kind, const juce::String& title, const juce::String& text,
                                              const juce::String& offered, const juce::String& okText, WindowPart associated)
{
    const AwaitingAnswer waiting;

    if (slots().answerer != nullptr)
        return slots().answerer->answerText (kind, title, text, offered);

    if (slots().presenter != nullptr)
        return slots().presenter->askText (kind, title, text, offered, okText, associated);

    // The question is written out as well, so that the cancelled result leaves a trace.
    writeUnshown (title, text);
    return std::nullopt;
}

int Dialogs::runModal (WindowPart content, const juce::String& title, WindowPart centreAround, bool escapeCloses,
                       std::function<bool()> mayClose)
{
    // An answerer's result is returned directly: mayClose and escapeCloses only reach the
    // presenter.
    if (slots().answerer != nullptr)
        return slots().answerer->answerDialog (content, title);

    return slots().presenter != nullptr ? slots().presenter->runModal (content, title, centreAround, escapeCloses, std::move (mayClose)) : 0;
}

std::optional<int> Dialogs::choose (const ListChoice& choice, const juce::String& title, WindowPart centreAround)
{
    const AwaitingAnswer waiting;
    std::optional<int> answer;

    if (slots().answerer != nullptr)
        answer = slots().answerer->answerList (choice, title);
    else if (slots().presenter != nullptr)
        answer = slots().presenter->choose (choice, title, centreAround);

    // Whoever answered, an entry the choice's rule does not take counts as cancelled.
    if (answer.has_value() && choice.mayConfirm (*answer))
        return answer;

    return std::nullopt;
}

juce::File Dialogs::chooseFileToOpen (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    const AwaitingAnswer waiting;

    if (slots().answerer != nullptr)
        return slots().answerer->answerFile (title, pattern);

    return slots().presenter != nullptr ? slots().presenter->chooseFile (title, start, pattern, false) : juce::File();
}

juce::File Dialogs::chooseFileToSave (const juce::String& title, const juce::File& start, const juce::String& pattern)
{
    const AwaitingAnswer waiting;

    // Unlike the open chooser, this one hands the answerer the proposed file too.
    if (slots().answerer != nullptr)
        return slots().answerer->answerSaveFileFrom (title, pattern, start);

    return slots().presenter != nullptr ? slots().presenter->chooseFile (title, start, pattern, true) : juce::File();
}

} // namespace orvik
