#pragma once

#include "catalogue/Plugin.h"

#include <memory>

/** The fixed order of the catalogue grid for a host: assets not owned first, then those with a
    picture, those installed for the host, those with a bundle for it, the larger sort value, the
    newer asset, and finally the id. Every rule is a key that every asset has, so the order is
    strict and weak for any mix of kinds, and the same assets always end in the same order whatever
    order they came in. */
class CatalogueOrder
{
public:
    struct Key
    {
        bool owned = false;
        bool withoutThumbnail = false;
        /** Footage and other kinds count as not installed: only plug-ins and Wire patches are
            installed for a host. */
        bool notInstalled = false;
        bool withoutBundle = false;
        int sort = 0;
        juce::int64 createdAt = 0;
        juce::String id;
    };

    static Key makeKey (const Plugin& plugin, const juce::String& target, const Version& version);
    /** Whether the first key goes before the second. */
    static bool before (const Key& a, const Key& b);

    /** Sorts in place for the host's deployment target and version. */
    static void sort (juce::Array<std::shared_ptr<Plugin>>& plugins, const juce::String& target, const Version& version);
};
