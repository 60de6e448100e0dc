#pragma once

#include <juce_core/juce_core.h>

/** Answers whether a program runs on this computer, found by its process name. The system's
    process table answers in the program; tests answer with a fake. */
class ProcessFinder
{
public:
    virtual ~ProcessFinder() = default;

    /** Whether a process that we may inspect has a name containing the text, ignoring case; any such
        process counts when the text is empty. */
    virtual bool isProcessRunning (const juce::String& nameContains) const = 0;
};
