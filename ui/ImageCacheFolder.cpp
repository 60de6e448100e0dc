/*
 * Helpers for the downloaded-image cache: its folder, the cache file name for a URL, and which URL
 * schemes may be fetched.
 */
#include "ui/ImageCacheFolder.h"

#include "platform/SpecialFolders.h"

#include <juce_cryptography/juce_cryptography.h>

juce::File getImageCacheFolder()
{
    const auto roaming = SpecialFolders::getRoamingAppDataFolder().getFullPathName();
    const juce::File folder (roaming + "/Caches/" + "Zentrova");

    // The result of creating the folder is not checked; the folder is returned either way.
    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::String makeImageCacheKey (const juce::URL& url, const juce::String& suffix)
{
    // The text includes the GET parameters, so URLs that differ only in their query get separate
    // files.
    return juce::MD5::fromUTF32 (url.toString (true) + suffix).toHexString();
}

bool isFetchableImageUrl (const juce::URL& url)
{
    const auto scheme = url.getScheme();
    return scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https");
}
