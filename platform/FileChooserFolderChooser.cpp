/*
 * Shows the framework's modal folder browser: a cancel gives nothing, and a confirm with no result
 * gives an empty file instead of nothing.
 */
#include "platform/FileChooserFolderChooser.h"

#include <juce_gui_basics/juce_gui_basics.h>

std::optional<juce::File> FileChooserFolderChooser::askForFolder (const juce::String& title, const juce::File& initialFolder)
{
    juce::FileChooser chooser (title, initialFolder, "*");

    if (! chooser.browseForDirectory())
        return std::nullopt;

    const auto results = chooser.getResults();
    return results.isEmpty() ? juce::File() : results.getFirst();
}
