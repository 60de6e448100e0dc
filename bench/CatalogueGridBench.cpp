// The catalogue grid over the demo store's catalogue reply of 2,000 assets at 1050 x 850: the time
// from the merged reply to the first painted grid, and the time per scroll step (re-bind plus paint
// into an image) from the top to the bottom, as a share of a 60 Hz frame, with how many of the tiles
// in view had their picture when each step was timed. A step's figure is the message thread's
// processor time, which other programs on a shared machine do not stretch; its wall-clock time is
// printed beside it. Steps come one a frame, as in a quick steady
// scroll; what is left of each frame goes to the message loop, where pictures arrive.
//
// Two cases: a cold image cache (every picture downloaded from a local media host, as on the first
// visit) and a warm one (every picture already in the disk cache and none in memory, as on every
// later visit). The pictures are JPEG thumbnails of 480 x 270 and preview sheets of ten 288 x 162
// frames, photograph-like (soft colour fields with grain and texture, never flat colour), drawn
// the same way on every run.
//
// Run by hand under a virtual X server, never by CTest: xvfb-run -a CatalogueGridBench [cold|warm]
// (both cases, cold first, when none is named).

#include "bench/DemoCatalogueReply.h"
#include "bench/Figures.h"
#include "catalogue/PluginManager.h"
#include "catalogue/WishlistManager.h"
#include "service/JsonReader.h"
#include "service/RequestPool.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "ui/BadgeManager.h"
#include "ui/ImageCacheFolder.h"
#include "ui/KelvaneLookAndFeel.h"
#include "ui/SpriteImage.h"
#include "views/NewListView.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace
{
constexpr int viewWidth = 1050;
constexpr int viewHeight = 850;
constexpr double frameMs = 1000.0 / 60.0;
/** A scroll step: a tenth of the view, about one turn of a wheel notch. */
constexpr double stepShare = 0.1;
constexpr int settleTimeoutMs = 60000;
constexpr int firstGridRuns = 7;
/** The media host keeps a connection open this long between a worker's requests, as a real one does. */
constexpr int idleConnectionSeconds = 30;

constexpr int thumbnailWidth = 480;
constexpr int thumbnailHeight = 270;
constexpr int spriteFrames = 10;
constexpr int pictureVariants = 64;
constexpr float jpegQuality = 0.85f;
constexpr double bytesPerKilobyte = 1024.0;
/** Largest change of a channel by the grain, either way. */
constexpr int grain = 18;
constexpr int textureDepth = 26;

/** Counts the lines the request pool writes for failed transfers. */
class FailureCount final : public spdlog::sinks::base_sink<std::mutex>
{
public:
    int take()
    {
        const std::lock_guard<std::mutex> guard (mutex_);
        return std::exchange (failures, 0);
    }

protected:
    void sink_it_ (const spdlog::details::log_msg& message) override { failures += message.level >= spdlog::level::err ? 1 : 0; }
    void flush_() override {}

private:
    int failures = 0;
};

/** An active Arena 7.2.1. */
class BenchHost : public ActiveHostProvider
{
public:
    juce::String getActiveDeploymentTarget() const override { return "resolume7_win64"; }
    Version getActiveVersion() const override { return { 7, 2, 1 }; }
};

/** A picture as a camera gives it: two colours in a soft light field, a wavy texture and a grain
    that differs from pixel to pixel, so that JPEG has the detail to code that a photograph has. */
juce::Image drawPhotographLike (int width, int height, int variant)
{
    juce::Random random (variant + 1);
    const auto hue = (float) variant / (float) pictureVariants;
    const auto light = juce::Colour::fromHSV (hue, 0.55f, 0.9f, 1.0f);
    const auto shade = juce::Colour::fromHSV (std::fmod (hue + 0.45f, 1.0f), 0.7f, 0.25f, 1.0f);
    const auto phase = (float) variant * 0.7f;

    juce::Image image (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto u = (float) x / (float) width;
            const auto v = (float) y / (float) height;
            const auto field = 0.5f + 0.5f * std::sin (u * 3.1f + v * 2.3f + phase) * std::cos (v * 3.7f - u * 1.3f - phase);
            const auto colour = shade.interpolatedWith (light, field);
            const auto texture = (int) ((float) textureDepth * std::sin ((float) x * 0.21f + 4.0f * std::sin ((float) y * 0.05f + phase)));
            const auto channel = [&] (juce::uint8 base)
            {
                return (juce::uint8) juce::jlimit (0, 255, (int) base + texture + random.nextInt (2 * grain + 1) - grain);
            };

            pixels.setPixelColour (x, y, juce::Colour (channel (colour.getRed()), channel (colour.getGreen()), channel (colour.getBlue())));
        }
    }

    return image;
}

std::string encodeJpeg (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat format;
    format.setQuality (jpegQuality);
    format.writeImageToStream (image, stream);
    return std::string (static_cast<const char*> (stream.getData()), stream.getDataSize());
}

/** A preview sheet: its frames, each a little further along. */
juce::Image drawSheet (int variant)
{
    constexpr int rows = spriteFrames / SpriteImage::framesPerRow;
    juce::Image sheet (juce::Image::RGB, SpriteImage::frameWidth * SpriteImage::framesPerRow, SpriteImage::frameHeight * rows, false);
    juce::Graphics g (sheet);

    for (int frame = 0; frame < spriteFrames; ++frame)
    {
        const auto area = SpriteImage::getFrameArea (frame);
        g.drawImageAt (drawPhotographLike (area.getWidth(), area.getHeight(), variant * spriteFrames + frame), area.getX(), area.getY());
    }

    return sheet;
}

struct Pictures
{
    std::vector<std::string> thumbnails, sheets;
};

Pictures drawPictures()
{
    Pictures pictures;

    for (int variant = 0; variant < pictureVariants; ++variant)
    {
        pictures.thumbnails.push_back (encodeJpeg (drawPhotographLike (thumbnailWidth, thumbnailHeight, variant)));
        pictures.sheets.push_back (encodeJpeg (drawSheet (variant)));
    }

    return pictures;
}

/** Each asset's thumbnail and preview sheet, by address. */
std::map<juce::String, const std::string*> assignPictures (const PluginManager& catalogue, const Pictures& pictures)
{
    std::map<juce::String, const std::string*> files;
    size_t index = 0;

    for (const auto& plugin : catalogue.getPlugins())
    {
        const auto variant = index++ % pictures.thumbnails.size();
        files[plugin->getThumbnail().toString (true)] = &pictures.thumbnails[variant];
        files[plugin->getSprite().toString (true)] = &pictures.sheets[variant];
    }

    return files;
}

void servePictures (zentrova::test::FakeServer& server, const std::map<juce::String, const std::string*>& files)
{
    for (const auto& [address, bytes] : files)
        server.on ("GET", juce::URL (address).toString (false).fromFirstOccurrenceOf (server.url(), false, false).toStdString(),
                   zentrova::test::FakeReply::text (*bytes, "image/jpeg"));
}

/** What an earlier visit left in the disk cache: every picture as it was downloaded. */
void fillDiskCache (const std::map<juce::String, const std::string*>& files)
{
    for (const auto& [address, bytes] : files)
        getImageCacheFolder().getChildFile (makeImageCacheKey (juce::URL (address), {})).replaceWithData (bytes->data(), bytes->size());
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

/** A step's times: the message thread's processor time, which other programs on a shared machine
    do not stretch, and the wall-clock time. */
struct Step
{
    double rebindMs = 0, totalMs = 0, wallMs = 0;
    int inView = 0, pictured = 0;
};

/** Scrolls from the top to the bottom, a step a frame. */
std::vector<Step> scroll (NewListView& view, std::set<juce::String>& shown)
{
    juce::Image frame (juce::Image::ARGB, viewWidth, viewHeight, true);
    auto& bar = view.getScrollBar();
    const auto size = bar.getCurrentRangeSize();
    std::vector<Step> steps;

    for (double start = 0.0; start < 1.0 - size; start += size * stepShare)
    {
        Step step;
        const auto frameStart = bench::nowMs();
        const auto processorStart = bench::threadMs();
        bar.setCurrentRangeStart (start, juce::dontSendNotification);
        view.layoutTiles();
        step.rebindMs = bench::threadMs() - processorStart;
        paint (view, frame);
        step.totalMs = bench::threadMs() - processorStart;
        step.wallMs = bench::nowMs() - frameStart;

        for (auto* tile : view.getTiles())
        {
            if (! tile->isVisible() || ! tile->getBounds().intersects (view.getLocalBounds()))
                continue;

            ++step.inView;
            step.pictured += tile->getThumbnail().getImage().isValid() ? 1 : 0;
            shown.insert (tile->getPlugin()->getId());
        }

        steps.push_back (step);

        // The rest of the frame belongs to the message loop: pictures arrive there, as between frames.
        const auto left = frameMs - (bench::nowMs() - frameStart);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::jmax (1, (int) left));
    }

    return steps;
}

void printSteps (const std::vector<Step>& steps)
{
    std::vector<double> totals, rebinds, walls;
    int inView = 0, pictured = 0, complete = 0, fewest = -1, fewestOf = 0;

    for (const auto& step : steps)
    {
        totals.push_back (step.totalMs);
        rebinds.push_back (step.rebindMs);
        walls.push_back (step.wallMs);
        inView += step.inView;
        pictured += step.pictured;
        complete += step.pictured == step.inView ? 1 : 0;

        if (fewest < 0 || step.pictured * fewestOf < fewest * step.inView)
        {
            fewest = step.pictured;
            fewestOf = step.inView;
        }
    }

    const auto median = bench::median (totals);
    const auto p99 = bench::percentile (totals, 0.99);
    std::cout << "  per step (re-bind + paint), the message thread's processor time: median " << median << " ms ("
              << median / frameMs << " of a frame), p99 " << p99 << " ms (" << p99 / frameMs << " of a frame)\n"
              << "  re-bind alone: median " << bench::median (rebinds) << " ms, p99 " << bench::percentile (rebinds, 0.99) << " ms\n"
              << "  per step in wall-clock time: median " << bench::median (walls) / frameMs << ", p99 "
              << bench::percentile (walls, 0.99) / frameMs << " of a frame\n"
              << "  tiles in view with their picture when the step was timed: " << pictured << " of " << inView << " ("
              << 100.0 * pictured / juce::jmax (1, inView) << "%); every tile in view had it at " << complete << " of "
              << steps.size() << " steps; fewest at one step: " << fewest << " of " << fewestOf << "\n";
}

/** Requests for each address: a second one follows a load that was cancelled because its tile was
    bound to another asset before the picture came, or one that failed. */
void printRequests (const zentrova::test::FakeServer& server, int failures)
{
    std::map<std::string, int> counts;

    for (const auto& request : server.requests())
        ++counts[request.path];

    int thumbnails = 0, sprites = 0, repeated = 0;

    for (const auto& [path, count] : counts)
    {
        (juce::String (path).contains ("sprite") ? sprites : thumbnails) += count;
        repeated += count - 1;
    }

    std::cout << "  picture requests to the media host: " << thumbnails << " thumbnails, " << sprites << " previews; made again: " << repeated
              << "; failed transfers: " << failures << "\n";
}

class Bench
{
public:
    Bench (const juce::File& homeToUse, const juce::var& replyToUse, zentrova::test::FakeServer& serverToUse,
           const std::map<juce::String, const std::string*>& filesToUse)
        : home (homeToUse), reply (replyToUse), server (serverToUse), files (filesToUse)
    {
        spdlog::default_logger()->sinks().push_back (failures);
    }

    ~Bench()
    {
        auto& sinks = spdlog::default_logger()->sinks();
        sinks.erase (std::remove (sinks.begin(), sinks.end(), failures), sinks.end());
    }

    /** One visit of the grid with the disk cache cold or warm; false when no step was timed. */
    bool run (bool warm)
    {
        // No picture of an earlier case in memory: the program has just started.
        juce::ImageCache::releaseUnusedImages();
        getImageCacheFolder().deleteRecursively();

        if (warm)
            fillDiskCache (files);

        server.clearRequests();
        failures->take();
        std::cout << (warm ? "warm image cache (every picture on disk, none in memory):\n"
                           : "cold image cache (every picture downloaded):\n");

        std::unique_ptr<PluginManager> catalogue;
        std::unique_ptr<NewListView> grid;
        std::vector<double> merges, firstGrids;
        juce::Image frame (juce::Image::ARGB, viewWidth, viewHeight, true);

        // A fresh catalogue and grid per run; the last one is scrolled.
        for (int run = 0; run < firstGridRuns; ++run)
        {
            grid.reset();
            catalogue = std::make_unique<PluginManager>();
            grid = std::make_unique<NewListView> (&searchBox, *catalogue, host, wishlist, badges);
            grid->setSize (viewWidth, viewHeight);
            merges.push_back (bench::timeMs ([&] { catalogue->mergeCatalogue (reply); }));
            firstGrids.push_back (bench::timeMs ([&]
            {
                grid->catalogueLoaded (true);
                paint (*grid, frame);
            }));
        }

        auto& view = *grid;
        waitForPictures (view);
        std::set<juce::String> shown;
        const auto steps = scroll (view, shown);
        waitForPictures (view);

        std::cout << "  grid of " << view.getShownPlugins().size() << " assets, " << view.getTiles().size() << " tiles at " << viewWidth
                  << " x " << viewHeight << "; " << steps.size() << " steps of " << stepShare * 100.0 << "% of the view\n"
                  << "  merge of the parsed reply (min / median / max of " << firstGridRuns << "): " << bench::spread (merges) << " ms\n"
                  << "  first painted grid after the merged reply: " << bench::spread (firstGrids) << " ms\n";
        printSteps (steps);
        std::cout << "  assets that came into view: " << shown.size() << "\n";
        printRequests (server, failures->take());

        grid.reset();
        return ! steps.empty();
    }

private:
    const juce::File home;
    const juce::var& reply;
    zentrova::test::FakeServer& server;
    const std::map<juce::String, const std::string*>& files;
    const std::shared_ptr<FailureCount> failures = std::make_shared<FailureCount>();
    BenchHost host;
    BadgeManager badges;
    WishlistManager wishlist { home.getChildFile ("wishlist.data") };
    juce::TextEditor searchBox;
};
}

int main (int argc, char* argv[])
{
    const juce::String only = argc > 1 ? argv[1] : "";

    if (only.isNotEmpty() && only != "cold" && only != "warm")
    {
        std::cerr << "usage: CatalogueGridBench [cold|warm]\n";
        return 2;
    }

    const auto home = zentrova::test::makeTemporaryHome();
    auto ok = true;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        KelvaneLookAndFeel lookAndFeel;
        lookAndFeel.installAsDefault();

        zentrova::test::FakeServer server;
        server.keepIdleConnectionsFor (idleConnectionSeconds);
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();

        juce::var reply;
        const auto text = bench::fetchDemoCatalogueText (server.url());

        if (text.isEmpty() || JsonReader::parse (text, reply).failed())
        {
            std::cerr << "the demo store did not start or send its catalogue\n";
            return 1;
        }

        PluginManager addresses;
        addresses.mergeCatalogue (reply);
        const auto pictures = drawPictures();
        std::vector<double> thumbnailSizes, sheetSizes;

        for (int variant = 0; variant < pictureVariants; ++variant)
        {
            thumbnailSizes.push_back ((double) pictures.thumbnails[(size_t) variant].size() / bytesPerKilobyte);
            sheetSizes.push_back ((double) pictures.sheets[(size_t) variant].size() / bytesPerKilobyte);
        }

        std::cout << "JPEG pictures, " << pictureVariants << " kinds (min / median / max): thumbnails " << bench::spread (thumbnailSizes, 1)
                  << " KB, preview sheets " << bench::spread (sheetSizes, 1) << " KB\n";
        const auto files = assignPictures (addresses, pictures);
        servePictures (server, files);

        {
            Bench bench (home, reply, server, files);

            for (const auto* kind : { "cold", "warm" })
                if (only.isEmpty() || only == kind)
                    ok = bench.run (juce::String (kind) == "warm") && ok;
        }

        RequestPool::releaseInstance();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    juce::DeletedAtShutdown::deleteAll();
    home.deleteRecursively();
    return ok ? 0 : 1;
}
