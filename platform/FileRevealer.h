#pragma once

#include <juce_core/juce_core.h>

/** Shows a file or folder to the user in the file manager. The desktop's file manager shows it in the
    program; tests record it with a fake. */
class FileRevealer
{
public:
    virtual ~FileRevealer() = default;

    /** Opens the file manager on the folder (or on the folder that holds the file); false when the
        file manager could not be started. */
    virtual bool reveal (const juce::File& fileOrFolder) = 0;
};
