// The catalogue grid over a full catalogue reply at 1050 x 850: the time from the parsed reply to
// the first painted grid, and the time per scroll step (re-bind plus paint into an image) from the
// top to the bottom, as a share of a 60 Hz frame; also the picture requests the grid made. Run by
// hand under a virtual X server (xvfb-run), never by CTest.

#include "bench/CatalogueReply.h"
#include "catalogue/PluginManager.h"
#include "catalogue/WishlistManager.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "ui/BadgeManager.h"
#include "ui/KelvaneLookAndFeel.h"
#include "views/NewListView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <vector>

namespace
{
constexpr int viewWidth = 1050;
constexpr int viewHeight = 850;
constexpr double frameMs = 1000.0 / 60.0;
/** A scroll step: a tenth of the view, about one turn of a wheel notch. */
constexpr double stepShare = 0.1;
constexpr int settleTimeoutMs = 20000;
constexpr int firstGridRuns = 7;

/** An active Arena 7.2.1. */
class BenchHost : public ActiveHostProvider
{
public:
    juce::String getActiveDeploymentTarget() const override { return "resolume7_win64"; }
    Version getActiveVersion() const override { return { 7, 2, 1 }; }
};

/** Keeps the run's files out of the user's folders. */
juce::File makeTemporaryHome()
{
    char pattern[] = "/tmp/zentrova-bench-home-XXXXXX";
    const char* made = mkdtemp (pattern);

    if (made == nullptr)
        std::abort();

    setenv ("HOME", made, 1);
    setenv ("XDG_CONFIG_HOME", (juce::String (made) + "/.config").toRawUTF8(), 1);
    setenv ("XDG_CACHE_HOME", (juce::String (made) + "/.cache").toRawUTF8(), 1);
    return juce::File (made);
}

double percentile (std::vector<double> values, double share)
{
    std::sort (values.begin(), values.end());
    const auto index = (size_t) std::min ((double) values.size() - 1.0, share * (double) values.size());
    return values[index];
}

double timeMs (const std::function<void()>& work)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    work();
    return juce::Time::getMillisecondCounterHiRes() - start;
}

/** Every picture of the catalogue on the local media host, so no request fails and is retried. */
void servePictures (zentrova::test::FakeServer& server)
{
    const auto picture = [] (juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 288, 162, true);
        juce::Graphics (image).fillAll (colour);
        juce::MemoryOutputStream stream;
        juce::PNGImageFormat().writeImageToStream (image, stream);
        return std::string (static_cast<const char*> (stream.getData()), stream.getDataSize());
    };

    const auto thumbnail = zentrova::test::FakeReply::text (picture (juce::Colours::steelblue), "image/png");
    const auto sprite = zentrova::test::FakeReply::text (picture (juce::Colours::orange), "image/png");

    for (int i = 0; i < bench::assetCount; ++i)
    {
        const auto folder = "/a/" + std::to_string (100000 + i) + "/";
        server.on ("GET", folder + "t.jpg", thumbnail);
        server.on ("GET", folder + "s.jpg", sprite);
    }
}

void paint (juce::Component& view, juce::Image& target)
{
    juce::Graphics g (target);
    view.paintEntireComponent (g, true);
}

bool anyPictureLoading (const NewListView& view)
{
    for (auto* tile : view.getTiles())
        if (tile->getThumbnail().isLoading() || tile->getSprite().isLoading())
            return true;

    return false;
}

void waitForPictures (const NewListView& view)
{
    const auto end = juce::Time::getMillisecondCounter() + settleTimeoutMs;

    while (anyPictureLoading (view) && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
}

int main()
{
    const auto home = makeTemporaryHome();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        KelvaneLookAndFeel lookAndFeel;
        lookAndFeel.installAsDefault();

        zentrova::test::FakeServer server;
        servePictures (server);
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();

        const auto reply = juce::JSON::parse (bench::makeCatalogueText (juce::String (server.url()) + "/a/"));

        BenchHost host;
        BadgeManager badges;
        WishlistManager wishlist (home.getChildFile ("wishlist.data"));
        juce::TextEditor searchBox;
        juce::Image frame (juce::Image::ARGB, viewWidth, viewHeight, true);

        // A fresh catalogue and grid per run; the last one is scrolled.
        std::unique_ptr<PluginManager> catalogue;
        std::unique_ptr<NewListView> grid;
        std::vector<double> merges, firstGrids;

        for (int run = 0; run < firstGridRuns; ++run)
        {
            grid.reset();
            catalogue = std::make_unique<PluginManager>();
            grid = std::make_unique<NewListView> (&searchBox, *catalogue, host, wishlist, badges);
            grid->setSize (viewWidth, viewHeight);
            merges.push_back (timeMs ([&] { catalogue->mergeCatalogue (reply); }));
            firstGrids.push_back (timeMs ([&]
            {
                grid->catalogueLoaded (true);
                paint (*grid, frame);
            }));
        }

        auto& view = *grid;
        const auto merge = percentile (merges, 0.5);
        const auto firstGrid = percentile (firstGrids, 0.5);
        waitForPictures (view);

        auto& bar = view.getScrollBar();
        const auto size = bar.getCurrentRangeSize();
        std::vector<double> steps, rebinds;
        std::set<juce::String> shown;

        for (double start = 0.0; start < 1.0 - size; start += size * stepShare)
        {
            const auto rebind = timeMs ([&]
            {
                bar.setCurrentRangeStart (start, juce::dontSendNotification);
                view.layoutTiles();
            });
            rebinds.push_back (rebind);
            steps.push_back (rebind + timeMs ([&] { paint (view, frame); }));

            for (auto* tile : view.getTiles())
                if (tile->isVisible() && tile->getBounds().intersects (view.getLocalBounds()))
                    shown.insert (tile->getPlugin()->getId());

            // Pictures arrive between steps, as they would between frames.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }

        waitForPictures (view);
        size_t thumbnails = 0, sprites = 0;

        for (const auto& request : server.requests())
        {
            thumbnails += request.path.size() > 5 && request.path.substr (request.path.size() - 5) == "t.jpg" ? 1 : 0;
            sprites += request.path.size() > 5 && request.path.substr (request.path.size() - 5) == "s.jpg" ? 1 : 0;
        }

        const auto median = percentile (steps, 0.5);
        const auto p99 = percentile (steps, 0.99);
        std::cout << "catalogue: " << bench::assetCount << " assets, grid " << view.getShownPlugins().size()
                  << " assets, " << view.getTiles().size() << " tiles at " << viewWidth << " x " << viewHeight << "\n"
                  << "catalogue merge of the parsed reply (the catalogue manager's part, median of " << firstGridRuns << "): " << merge << " ms\n"
                  << "first painted grid after the merged reply (load + paint, median of " << firstGridRuns << "): " << firstGrid << " ms\n"
                  << "scroll steps: " << steps.size() << " of " << size * stepShare * 100.0 << "% of the range\n"
                  << "per step (re-bind + paint): median " << median << " ms (" << median / frameMs
                  << " of a frame), p99 " << p99 << " ms (" << p99 / frameMs << " of a frame)\n"
                  << "re-bind alone: median " << percentile (rebinds, 0.5) << " ms, p99 " << percentile (rebinds, 0.99) << " ms\n"
                  << "assets that came into view: " << shown.size() << "\n"
                  << "picture requests: " << thumbnails << " thumbnails, " << sprites << " previews\n";

        grid.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        result = steps.empty() ? 1 : 0;
    }

    juce::DeletedAtShutdown::deleteAll();
    home.deleteRecursively();
    return result;
}
