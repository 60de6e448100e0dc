#pragma once

#include <juce_core/juce_core.h>

/** Asks the user where a file should be saved. The system's dialog asks in the program; tests answer
    with a fake. Main thread; the call returns once the user has answered. */
class SaveDialog
{
public:
    virtual ~SaveDialog() = default;

    /** The chosen file, or an empty file when the user cancelled. The dialog starts at the initial
        file, offers the wildcard pattern and warns before an existing file is overwritten. */
    virtual juce::File askForFileToSave (const juce::String& title, const juce::File& initialFile,
                                         const juce::String& pattern) = 0;
};
