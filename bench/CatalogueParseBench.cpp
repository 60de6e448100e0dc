// Parsing and merging the store's catalogue reply, measured against the framework's JSON parse of
// the same text alone in the same heap state. Prints the medians and their ratios; run by hand,
// never by CTest. The time is the thread's processor time, so that other programs on a shared
// machine that take the processor away do not count.

#include "bench/CatalogueReply.h"
#include "catalogue/PluginManager.h"

#include <juce_core/juce_core.h>

#include <time.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr int runs = 21;

using bench::assetCount;
using bench::makeCatalogueText;

double threadMs()
{
    constexpr double msPerSecond = 1000.0;
    constexpr double msPerNanosecond = 1.0e-6;
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * msPerSecond + (double) now.tv_nsec * msPerNanosecond;
}

/** The median times in milliseconds of two pieces of work, run in turns so that both see the same
    heap and the same load; prepare runs untimed before each. */
std::pair<double, double> medianMs (const std::function<void()>& prepare, const std::function<void()>& first,
                                    const std::function<void()>& second)
{
    std::vector<double> firstTimes, secondTimes;

    const auto timed = [&prepare] (const std::function<void()>& work, std::vector<double>& times)
    {
        prepare();
        const auto start = threadMs();
        work();
        times.push_back (threadMs() - start);
    };

    for (int i = 0; i < runs; ++i)
    {
        timed (first, firstTimes);
        timed (second, secondTimes);
    }

    std::sort (firstTimes.begin(), firstTimes.end());
    std::sort (secondTimes.begin(), secondTimes.end());
    return { firstTimes[firstTimes.size() / 2], secondTimes[secondTimes.size() / 2] };
}
}

int main()
{
    const auto text = makeCatalogueText();
    std::cout << "catalogue: " << assetCount << " assets, " << text.getNumBytesAsUTF8() << " bytes\n";

    const auto parse = [&text] { juce::JSON::parse (text); };
    std::unique_ptr<PluginManager> manager;

    // The first reply meets an empty catalogue: a fresh manager before each run.
    const auto [parseOnly, firstReply] = medianMs ([&] { manager = std::make_unique<PluginManager>(); }, parse,
                                                   [&] { manager->mergeCatalogue (juce::JSON::parse (text)); });

    // Later replies meet the full catalogue, whose objects share the heap with the reply's.
    const auto [parseBesideCatalogue, secondReply] = medianMs ([] {}, parse,
                                                               [&] { manager->mergeCatalogue (juce::JSON::parse (text)); });

    std::cout << "JSON parse alone:                           " << parseOnly << " ms\n"
              << "first reply (parse + merge):                " << firstReply << " ms, ratio " << firstReply / parseOnly << "\n"
              << "JSON parse alone beside the full catalogue: " << parseBesideCatalogue << " ms\n"
              << "second reply (parse + merge):               " << secondReply << " ms, ratio "
              << secondReply / parseBesideCatalogue << "\n"
              << "assets held: " << manager->getPlugins().size() << "\n";
    return 0;
}
