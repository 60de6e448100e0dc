#pragma once

#include <juce_core/juce_core.h>

/** The folder of downloaded image files (roaming application data, "Caches", "Zentrova"), created
    when it is missing. It is not the program's data folder. */
juce::File getImageCacheFolder();

/** The name of a URL's cache file: the MD5 of the URL's full text followed by the suffix, as 32
    lowercase hexadecimal digits. Names never come from outside text. */
juce::String makeImageCacheKey (const juce::URL& url, const juce::String& suffix);

/** Whether a URL from outside may be fetched as an image: http or https only. */
bool isFetchableImageUrl (const juce::URL& url);
