#pragma once

// The catalogue reply that the benchmarks start from: the demo store's own reply for its generated
// catalogue, so that its shape and weight are those of the store's replies (every field the asset
// model reads, a bundle per deployment target, three detail images). Needs the demo store program
// (ZENTROVA_DEMO_STORE_PATH) and tests/demo/DemoStoreProcess.cpp.

#include "platform/Utf8Text.h"
#include "tests/demo/DemoStoreProcess.h"

#include <httplib.h>

namespace bench
{
constexpr int assetCount = 2000;
constexpr const char* cataloguePath = "/v4/assets";

/** The reply's text as the program reads a body, with the demo store's origin in its addresses
    replaced by the one given (left as it is when empty); empty when the store did not answer. */
inline juce::String fetchDemoCatalogueText (const juce::String& origin = {})
{
    zentrova::test::DemoStoreProcess store ({ "--assets", juce::String (assetCount) });

    if (! store.waitUntilListening())
        return {};

    httplib::Client client ("127.0.0.1", store.getPort());
    const auto reply = client.Get (cataloguePath);

    if (! reply || reply->status != 200)
        return {};

    const auto text = Utf8Text::decode (reply->body.data(), reply->body.size());
    return origin.isEmpty() ? text : text.replace (store.getOrigin(), origin);
}
}
