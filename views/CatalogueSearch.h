#pragma once

#include "catalogue/Plugin.h"

#include <memory>

/** The text filter of the catalogue grid. The whole text chooses the rule: "effect", "source" or
    "mixer" ask for plug-ins of that kind, "creator:<name>" for an author, anything else for a name
    or, failing that, a tag containing the text. Results keep the order of the list searched. */
class CatalogueSearch
{
public:
    static constexpr const char* creatorPrefix = "creator:";

    /** The assets that match a non-empty text. */
    static juce::Array<std::shared_ptr<Plugin>> filter (const juce::Array<std::shared_ptr<Plugin>>& plugins,
                                                       const juce::String& text);

    static bool matches (const Plugin& plugin, const juce::String& text);

private:
    static bool matchesNameOrTag (const Plugin& plugin, const juce::String& text);
};
