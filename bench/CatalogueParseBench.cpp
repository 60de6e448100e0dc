// Parsing and merging the store's catalogue reply, measured against the framework's JSON parse of
// the same text alone. Prints the medians and their ratios; run by hand, never by CTest.

#include "bench/CatalogueReply.h"
#include "catalogue/PluginManager.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace
{
constexpr int runs = 21;

using bench::assetCount;
using bench::makeCatalogueText;

/** The median time of the runs in milliseconds; prepare runs untimed before each. */
double medianMs (const std::function<void()>& prepare, const std::function<void()>& work)
{
    std::vector<double> times;

    for (int i = 0; i < runs; ++i)
    {
        prepare();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        work();
        times.push_back (juce::Time::getMillisecondCounterHiRes() - start);
    }

    std::sort (times.begin(), times.end());
    return times[times.size() / 2];
}
}

int main()
{
    const auto text = makeCatalogueText();
    std::cout << "catalogue: " << assetCount << " assets, " << text.getNumBytesAsUTF8() << " bytes\n";

    const auto parseOnly = medianMs ([] {}, [&] { juce::JSON::parse (text); });

    std::unique_ptr<PluginManager> manager;
    const auto firstReply = medianMs ([&] { manager = std::make_unique<PluginManager>(); },
                                      [&] { manager->mergeCatalogue (juce::JSON::parse (text)); });

    // With a full catalogue in memory the heap is busier, and the framework's parse alone slows
    // down too: shown so that the merge's own share can be told apart.
    const auto parseBesideCatalogue = medianMs ([] {}, [&] { juce::JSON::parse (text); });
    const auto secondReply = medianMs ([] {}, [&] { manager->mergeCatalogue (juce::JSON::parse (text)); });

    std::cout << "JSON parse alone:                          " << parseOnly << " ms\n"
              << "first reply (parse + merge):               " << firstReply << " ms, ratio "
              << firstReply / parseOnly << "\n"
              << "JSON parse alone beside the full catalogue: " << parseBesideCatalogue << " ms\n"
              << "second reply (parse + merge path):         " << secondReply << " ms, ratio "
              << secondReply / parseOnly << " (" << secondReply / parseBesideCatalogue << " beside the catalogue)\n"
              << "assets held: " << manager->getPlugins().size() << "\n";
    return 0;
}
