#pragma once

#include <juce_core/juce_core.h>

/** Reads the asset link that a command line may carry: "zentrova://assets/<slug>", possibly in
    double quotes as a shell passes it, with anything after the slug ignored. */
class DeepLink
{
public:
    static constexpr const char* scheme = "zentrova://";

    /** Whether the command line holds the scheme at all (case-sensitive). */
    static bool isLink (const juce::String& commandLine);

    /** The slug of the asset the link names, or "" when the command line names none. */
    static juce::String findAssetSlug (const juce::String& commandLine);
};
