#pragma once

#include <juce_core/juce_core.h>

/** The addresses below the store's origin that the demo store serves and writes into its replies.
    The media folder and the in-app page paths are the ones the client builds itself. */
namespace demopaths
{
inline const juce::String mediaRoot { "/storage/app/media/" };
inline const juce::String inAppRoot { "/inapp/" };

inline juce::String assetMedia (const juce::String& id, const juce::String& file)
{
    return mediaRoot + "assets/" + id + "/" + file;
}

inline juce::String frontpageTile (int index) { return mediaRoot + "frontpage/" + juce::String (index) + ".jpg"; }
inline juce::String frontpageClip() { return mediaRoot + "frontpage/clip.avi"; }

inline juce::String bundleDownload (const juce::String& id, const juce::String& scope, const juce::String& version)
{
    return "/v1/assets/" + id + "/bundles/" + scope + "/" + version + "/download";
}

inline juce::String ticketDownload (const juce::String& ticket, const juce::String& slug)
{
    return mediaRoot + "downloads/" + ticket + "/" + slug + ".zip";
}

inline juce::String checkoutPage (const juce::String& orderId) { return inAppRoot + "checkout/" + orderId; }
inline juce::String resultPage() { return inAppRoot + "result"; }
}
