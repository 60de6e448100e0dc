#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** Asks the user to choose a folder. The system's chooser asks in the program; tests answer with a
    fake. Main thread; the call returns once the user has answered. */
class FolderChooser
{
public:
    virtual ~FolderChooser() = default;

    /** The first chosen item (an empty file when the chooser confirmed without one), or nothing when
        the user cancelled. The chooser starts in the initial folder and offers folders to choose. */
    virtual std::optional<juce::File> askForFolder (const juce::String& title, const juce::File& initialFolder) = 0;
};
