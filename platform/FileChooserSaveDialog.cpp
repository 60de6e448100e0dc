/*
 * Shows the framework's modal save browser with its overwrite warning on: a cancel gives an empty
 * file, otherwise the chosen one.
 */
#include "platform/FileChooserSaveDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

juce::File FileChooserSaveDialog::askForFileToSave (const juce::String& title, const juce::File& initialFile,
                                                    const juce::String& pattern)
{
    juce::FileChooser chooser (title, initialFile, pattern);

    if (! chooser.browseForFileToSave (true))
        return {};

    return chooser.getResult();
}
