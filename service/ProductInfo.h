#pragma once

#include <juce_core/juce_core.h>

/** What this build tells the store about itself. The store serves Windows bundles, so the whole
    program speaks as the 64-bit Windows client: one place decides it. */
class ProductInfo
{
public:
    static juce::String getProductName() { return "Zentrova"; }
    static juce::String getVersion() { return JUCE_APPLICATION_VERSION_STRING; }

    /** The platform word of feeds and system fields. */
    static juce::String getSystemOs() { return juce::String ("win") + "64"; }

    /** The platform half of the deployment targets this build installs for ("win64"). */
    static juce::String getTargetPlatform() { return getSystemOs(); }
};
