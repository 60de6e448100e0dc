/*
 * Returns the prompter of the innermost live ScopedOverride, else one NativePrompter made on the
 * first call; each override puts back the one before it when it ends.
 */
#include "ui/Prompter.h"

#include "ui/NativePrompter.h"

#include <juce_events/juce_events.h>

Prompter* Prompter::overridden = nullptr;

Prompter& Prompter::get()
{
    JUCE_ASSERT_MESSAGE_THREAD

    static NativePrompter native;
    return overridden != nullptr ? *overridden : native;
}

Prompter::ScopedOverride::ScopedOverride (Prompter& replacement) : previous (overridden)
{
    overridden = &replacement;
}

Prompter::ScopedOverride::~ScopedOverride()
{
    overridden = previous;
}
