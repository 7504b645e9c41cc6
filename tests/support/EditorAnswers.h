#pragma once

#include <orvik_ui/orvik_ui.h>

#include <functional>
#include <vector>

/** Stands in for the user of the editor while it lives: every box goes to onMessage, every
    file chooser asks onFile (true when saving), other dialogs are cancelled. */
struct EditorAnswers : public orvik::Dialogs::Answerer
{
    orvik::Dialogs::ScopedAnswerer answering { *this };

    bool answerMessage (orvik::Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool) override
    {
        kinds.push_back (kind);

        if (onMessage != nullptr)
            onMessage (title, text);

        return true;
    }

    int answerDialog (orvik::WindowPart, const juce::String& title) override
    {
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

    std::function<void (const juce::String& title, const juce::String& text)> onMessage;
    std::vector<orvik::Dialogs::Kind> kinds;     // of every box, in order: its icon
    std::function<juce::File (bool forSaving)> onFile;
    std::function<void (const juce::String& title)> onDialog;

private:
    void cancel (const juce::String& title)
    {
        if (onDialog != nullptr)
            onDialog (title);
    }

    juce::File fileFor (bool forSaving)     { return onFile != nullptr ? onFile (forSaving) : juce::File(); }
};
