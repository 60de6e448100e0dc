#pragma once

#include <juce_core/juce_core.h>

namespace supdate
{
/** The file name an installer is saved under: the last piece of the URL's path (without query),
    with ".exe" added unless it ends in ".exe" or ".dmg". A name that is not one plain path component
    is replaced by a fixed name. Empty when the URL has no path. */
juce::String getDownloadFileName (const juce::URL& url);

/** One plain path component: not empty, no separators, not starting with a dot, no control
    characters. */
bool isPlainFileName (const juce::String& name);
}
