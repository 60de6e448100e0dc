#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A fresh folder for one bundle download: "download" in the parent folder, or download2,
    download3 and so on when that name is taken. The folder is deleted with everything in it when the
    holder goes. */
class DownloadFolder
{
public:
    /** The holder of a newly made folder, or null when none could be made. */
    static std::unique_ptr<DownloadFolder> create (const juce::File& parent);

    /** Deletes the folder, trying again a few times when a file in it is still held open. */
    ~DownloadFolder();

    const juce::File& getFolder() const { return folder; }

private:
    explicit DownloadFolder (const juce::File& madeFolder);

    static juce::File firstFreeName (const juce::File& parent);

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (DownloadFolder)
};
