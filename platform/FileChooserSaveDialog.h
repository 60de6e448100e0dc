#pragma once

#include "platform/SaveDialog.h"

/** The desktop's own save dialog, shown modally through the framework's file chooser. */
class FileChooserSaveDialog : public SaveDialog
{
public:
    juce::File askForFileToSave (const juce::String& title, const juce::File& initialFile,
                                 const juce::String& pattern) override;
};
