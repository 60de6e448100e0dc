#pragma once

#include "platform/FolderChooser.h"

/** The desktop's own folder chooser, shown modally through the framework's file chooser. */
class FileChooserFolderChooser : public FolderChooser
{
public:
    std::optional<juce::File> askForFolder (const juce::String& title, const juce::File& initialFolder) override;
};
