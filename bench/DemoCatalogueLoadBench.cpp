// Loading the generated catalogue of 2,000 assets from the demo store end to end: the request on
// the pool, the transfer over 127.0.0.1, the JSON parse and the merge into a fresh catalogue
// manager, until its listeners hear of the load. Prints the median and the spread; run by hand,
// never by CTest.

#include "catalogue/PluginManager.h"
#include "service/RequestPool.h"
#include "service/ServiceConfig.h"
#include "tests/demo/DemoStoreProcess.h"
#include "tests/support/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

namespace
{
constexpr int assetCount = 2000;
constexpr int runs = 21;
constexpr int loadTimeoutMs = 60000;

class LoadWatcher final : public PluginManager::Listener
{
public:
    void catalogueLoaded (bool ok) override { result = ok ? 1 : 0; }
    int result = -1;
};

/** Milliseconds for one load into a fresh manager; negative when it failed. */
double loadOnce()
{
    PluginManager plugins;
    LoadWatcher watcher;
    plugins.addListener (&watcher);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    plugins.fetchPlugins();
    const auto done = zentrova::test::waitUntil ([&] { return watcher.result >= 0; }, loadTimeoutMs);
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
    plugins.removeListener (&watcher);
    return done && watcher.result == 1 && (int) plugins.getPlugins().size() == assetCount ? elapsed : -1.0;
}
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<double> times;

    {
        zentrova::test::DemoStoreProcess store ({ "--assets", juce::String (assetCount) });

        if (! store.waitUntilListening())
        {
            std::cerr << "the demo store did not start\n";
            return 1;
        }

        setenv ("ZENTROVA_API_URL", store.getOrigin().toRawUTF8(), 1);
        ServiceConfig::reloadFromEnvironment();

        for (int run = 0; run < runs; ++run)
        {
            const auto ms = loadOnce();

            if (ms < 0)
            {
                std::cerr << "a catalogue load failed\n";
                return 1;
            }

            times.push_back (ms);
        }
    }

    RequestPool::releaseInstance();
    std::sort (times.begin(), times.end());
    std::cout << "catalogue of " << assetCount << " assets from the demo store, " << runs << " loads: median "
              << times[times.size() / 2] << " ms, fastest " << times.front() << " ms, slowest " << times.back() << " ms\n";
    return 0;
}
