#pragma once

#include "ui/Prompter.h"

#include <deque>
#include <vector>

/** Answers every question with a set answer and records what was asked or shown; it is the program's
    prompter while it lives. */
class FakePrompter : public Prompter
{
public:
    struct Box
    {
        juce::String title, message;
        bool question = false;
    };

    FakePrompter() = default;

    bool confirm (const juce::String& title, const juce::String& message) override
    {
        boxes.push_back ({ title, message, true });

        if (answers.empty())
            return answerOk;

        const auto answer = answers.front();
        answers.pop_front();
        return answer;
    }

    void warn (const juce::String& title, const juce::String& message) override
    {
        boxes.push_back ({ title, message, false });
    }

    bool answerOk = true;
    /** Answers for the next questions, in order; answerOk once they are used up. */
    std::deque<bool> answers;
    std::vector<Box> boxes;

private:
    Prompter::ScopedOverride scope { *this };
};
