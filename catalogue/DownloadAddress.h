#pragma once

#include <juce_core/juce_core.h>

/** Where a bundle archive may be fetched from: over https, or from the store's own API origin (plain
    http is accepted there only for a loopback test store). */
bool isAllowedDownloadAddress (const juce::URL& url);

/** The address a redirect's Location text names, seen from the address that answered it: absolute,
    or a path on the same origin. An empty URL for any other text. */
juce::URL resolveRedirectLocation (const juce::URL& from, const juce::String& location);
