#pragma once

#include <juce_core/juce_core.h>

/** Asks the user a yes-or-no question or tells them something in a box over the program. The
    framework's message boxes ask in the program; tests answer with a fake through ScopedOverride.
    Main thread only. */
class Prompter
{
public:
    virtual ~Prompter() = default;

    /** A modal warning box with the buttons OK and Cancel; returns once the user has answered, true
        only when they pressed OK. */
    virtual bool confirm (const juce::String& title, const juce::String& message) = 0;

    /** A warning box with a single "OK" button; returns at once, nothing waits for the answer. */
    virtual void warn (const juce::String& title, const juce::String& message) = 0;

    /** The prompter in use: the one of the innermost ScopedOverride, else the framework's boxes. */
    static Prompter& get();

    /** Puts another prompter in use for its lifetime (tests). */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride (Prompter& replacement);
        ~ScopedOverride();

    private:
        Prompter* const previous;

        JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
    };

private:
    static Prompter* overridden;
};
