#pragma once

#include "platform/FolderChooser.h"

/** Answers with a set folder, or cancels, and records what it was asked. */
class FakeFolderChooser : public FolderChooser
{
public:
    std::optional<juce::File> askForFolder (const juce::String& title, const juce::File& initialFolder) override
    {
        titles.add (title);
        initialFolders.add (initialFolder.getFullPathName());
        return answer;
    }

    std::optional<juce::File> answer;
    juce::StringArray titles, initialFolders;
};
