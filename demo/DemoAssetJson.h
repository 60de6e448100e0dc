#pragma once

#include "demo/DemoCatalogue.h"

/** Writes demo assets the way the store's asset endpoints reply: every field the client's asset
    model reads, media addresses on the store's origin, and the bundles under the store's own
    spelling "bundels", one per deployment target with its download address. */
namespace demoassetjson
{
juce::var toVar (const DemoAsset& asset, const juce::String& origin);
/** {"data": [ ...every asset... ]} */
juce::var listReply (const std::vector<const DemoAsset*>& assets, const juce::String& origin);
}
