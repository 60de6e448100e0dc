#pragma once

#include "demo/DemoAsset.h"

#include <vector>

/** The demo store's assets: a hand-picked set across every kind, or a generated catalogue of any
    size for measurements. Made once at start and read-only afterwards, so any thread may read it. */
class DemoCatalogue
{
public:
    /** The deployment targets every demo bundle is built for. */
    static const juce::StringArray deploymentTargets;
    /** The name by which the client's shader editor finds its host-side plug-in in the catalogue. */
    static constexpr const char* shaderEditorPlugin = "ZentroEditor";

    /** The hand-picked catalogue (about thirty assets, the shader editor's plug-in among them). */
    static DemoCatalogue makeShowcase();
    /** A generated catalogue of this many assets. */
    static DemoCatalogue makeGenerated (int count);

    const std::vector<DemoAsset>& getAssets() const { return assets; }
    const DemoAsset* find (const juce::String& id) const;
    /** Up to this many other assets of the same kind, in catalogue order. */
    std::vector<const DemoAsset*> findRelated (const DemoAsset& asset, int count) const;
    /** Every tag and asset name once, sorted: the search completion's word list. */
    juce::StringArray getWords() const;

private:
    void add (DemoAsset asset);

    std::vector<DemoAsset> assets;
};
