#pragma once

#include <orvik_ui/orvik_ui.h>

#include <vector>

/** One box the wizard showed. */
struct Box
{
    orvik::Dialogs::Kind kind;
    juce::String title, text;
};

/** Stands in for the user: records every box, confirms choosers, picks files. */
struct User : public orvik::Dialogs::Answerer
{
    bool answerMessage (orvik::Dialogs::Kind kind, const juce::String& title, const juce::String& text, bool) override
    {
        boxes.push_back ({ kind, title, text });
        return answerYes;
    }

    int answerChoice (orvik::Dialogs::Kind kind, const juce::String& title, const juce::String& text) override
    {
        if (choice < 0)
            return Answerer::answerChoice (kind, title, text);

        boxes.push_back ({ kind, title, text });
        return choice;
    }

    int answerDialog (orvik::WindowPart, const juce::String& title) override
    {
        dialogs.add (title);
        return 0;
    }

    /** The preferred device when it is offered, else what the chooser shows first. */
    std::optional<int> answerList (const orvik::ListChoice& choice, const juce::String& title) override
    {
        dialogs.add (title);
        const auto preferred = choice.entries.indexOf (preferDevice);
        return preferred >= 0 ? preferred : choice.shownFirst();
    }

    juce::File answerFile (const juce::String& title, const juce::String&) override
    {
        dialogs.add (title);
        return file;
    }

    juce::StringArray titles() const
    {
        juce::StringArray t;

        for (const auto& b : boxes)
            t.add (b.title + ": " + b.text);

        return t;
    }

    std::vector<Box> boxes;
    juce::StringArray dialogs;
    bool answerYes = true;
    int choice = -1;        // a box of two choices and Cancel: 1, 2 or 0; -1 answers it as a question
    juce::File file;
    juce::String preferDevice;
};
