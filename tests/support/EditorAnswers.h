#pragma once

#include <orvik_ui/orvik_ui.h>

#include <functional>
#include <vector>

/** Stands in for the user of the editor while it lives: every box goes to onMessage, every
    file chooser asks onFile (true when saving), other dialogs are cancelled. */
struct EditorAnswers : public orvik::Dialogs::Answerer
{
    orvik::Dialogs::ScopedAnswerer answering { *this };

    bool answerMessage (orvik::Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool isQuestion) override
    {
        kinds.push_back (kind);

        if (onMessage != nullptr)
            onMessage (title, text);

        return ! isQuestion || onQuestion == nullptr || onQuestion (title, text);
    }

    int answerDialog (orvik::WindowPart content, const juce::String& title) override
    {
        if (onDialogShown != nullptr)
            onDialogShown (title, orvik::componentOf (content));

        cancel (title);
        return 0;
    }

    std::optional<int> answerList (const orvik::ListChoice&, const juce::String& title) override
    {
        cancel (title);
        return std::nullopt;
    }

    juce::File answerFile (const juce::String&, const juce::String&) override       { return fileFor (false); }
    juce::File answerSaveFile (const juce::String&, const juce::String&) override   { return fileFor (true); }

    juce::File answerSaveFileFrom (const juce::String& title, const juce::String& pattern, const juce::File& proposed) override
    {
        proposedFiles.add (proposed.getFullPathName());
        return answerSaveFile (title, pattern);
    }

    std::function<void (const juce::String& title, const juce::String& text)> onMessage;
    std::vector<orvik::Dialogs::Kind> kinds;     // of every box, in order: its icon
    std::function<juce::File (bool forSaving)> onFile;
    std::function<void (const juce::String& title)> onDialog;
    std::function<void (const juce::String& title, juce::Component* content)> onDialogShown;     // before it is cancelled
    std::function<bool (const juce::String& title, const juce::String& text)> onQuestion;   // OK when not given
    juce::StringArray proposedFiles;                // what each save chooser proposed

private:
    void cancel (const juce::String& title)
    {
        if (onDialog != nullptr)
            onDialog (title);
    }

    juce::File fileFor (bool forSaving)     { return onFile != nullptr ? onFile (forSaving) : juce::File(); }
};
