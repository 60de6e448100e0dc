#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace supdate
{
/** One item of an appcast feed: the installer of one version for one system. A plain value. */
struct UpdateItem
{
    enum SignatureType
    {
        noSignature = 0,
        edDsaSignature = 1,
        dsaSignature = 2
    };

    enum Os
    {
        windowsX64 = 1,
        macOs = 2
    };

    juce::String title;
    juce::URL url;                  ///< the installer's download address
    juce::URL releaseNotesUrl;
    juce::Array<int> version;       ///< empty when the feed's text was no version
    juce::String shortVersion;
    juce::String installerArguments;
    juce::String signature;         ///< base64, as the feed gives it
    int signatureType = noSignature;
    int os = macOs;
    juce::int64 length = 0;         ///< bytes, as the feed states it
    juce::File dataDirectory;       ///< the download's own folder, once downloaded
    juce::File file;                ///< the downloaded installer
};

using UpdateItems = std::vector<UpdateItem>;
}
