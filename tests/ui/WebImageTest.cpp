/*
 * Tests WebImage, which fetches a picture over http and stores the bytes in a cache file named by
 * an MD5 key of the URL and a suffix. Decoded pictures are also kept in memory. A cache file is
 * decoded off the message thread and fitted to the component. A corrupt file is replaced from the
 * network, a failing URL is retried up to maxRetries, and a superseded or deleted load never
 * lands. The fixture serves a 40 x 30 red PNG and a 404 page, and counts requests per path.
 */
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/ImageCacheFolder.h"
#include "ui/WebImage.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

std::string toString (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

/** A picture whose every pixel differs from its neighbours, so that any resampling shows. */
juce::MemoryBlock makeNoisePng (int width, int height)
{
    // Seeded by the size, so one size always yields the same noise; alpha is forced opaque.
    juce::Random random (width * height);
    juce::Image image (juce::Image::RGB, width, height, false);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) 0xff));

    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    juce::PNGImageFormat().writeImageToStream (image, out);
    out.flush();
    return block;
}

class WebImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server.on ("GET", "/picture.png", FakeReply::text (png, "image/png"));
        server.on ("GET", "/missing.png", FakeReply::text ("not here", "text/html", 404));
        image.setSize (40, 30);
    }

    juce::URL url (const std::string& path) const { return juce::URL (server.url() + path); }

    // Counts recorded requests whose path matches exactly.
    size_t requestsFor (const std::string& path) const
    {
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    bool loadFinished (const WebImage& webImage) const { return ! webImage.isLoading(); }

    FakeServer server;
    const std::string png = toString (zentrova::test::makePng (40, 30, juce::Colours::red));
    // Declared last, so it is destroyed before the server and the bytes it serves.
    WebImage image;
};

TEST_F (WebImageTest, CacheFolderAndFileNames)
{
    const auto folder = getImageCacheFolder();
    EXPECT_EQ (folder, zentrova::test::getTestHome().getChildFile (".config/Caches/Zentrova"));
    EXPECT_TRUE (folder.isDirectory());

    // The key covers the whole URL, query and fragment included; a suffix is appended before
    // hashing, so it gives another file name.
    const juce::URL address ("https://media.example/a b.png?w=1#top");
    const auto key = makeImageCacheKey (address, {});
    EXPECT_EQ (key, juce::MD5::fromUTF32 (address.toString (true)).toHexString());
    EXPECT_EQ (key.length(), 32);
    EXPECT_TRUE (key.containsOnly ("0123456789abcdef"));
    EXPECT_NE (key, makeImageCacheKey (address, "big"));
    EXPECT_EQ (makeImageCacheKey (address, "big"), juce::MD5::fromUTF32 (address.toString (true) + "big").toHexString());
}

TEST_F (WebImageTest, FirstLoadFillsTheCacheFileAndASecondLoadMakesNoRequest)
{
    int loaded = 0;
    image.onLoaded = [&] (WebImage&) { ++loaded; };
    // The same URL twice while loading makes one request and one onLoaded call.
    image.setUrl (url ("/picture.png"));
    image.setUrl (url ("/picture.png"));

    ASSERT_TRUE (waitUntil ([&] { return loadFinished (image); }));
    EXPECT_TRUE (image.getImage().isValid());
    EXPECT_EQ (loaded, 1);
    EXPECT_EQ (requestsFor ("/picture.png"), 1u);

    const auto cacheFile = getImageCacheFolder().getChildFile (makeImageCacheKey (url ("/picture.png"), {}));
    EXPECT_EQ (image.getCacheFile(), cacheFile);
    juce::MemoryBlock stored;
    ASSERT_TRUE (cacheFile.loadFileAsData (stored));
    // The file holds the bytes as served, not a re-encoded picture.
    EXPECT_EQ (toString (stored), png);

    WebImage second;
    second.setSize (40, 30);
    second.onLoaded = [&] (WebImage&) { ++loaded; };
    second.setUrl (url ("/picture.png"));

    // Found in the cache at once: no load, no request and no onLoaded call.
    EXPECT_FALSE (second.isLoading());
    EXPECT_TRUE (second.getImage().isValid());
    EXPECT_EQ (requestsFor ("/picture.png"), 1u);
    EXPECT_EQ (loaded, 1) << "a picture from a cache is not announced";
}

TEST_F (WebImageTest, ACachedFileArrivesFromAWorkerFittedToTheComponentOnce)
{
    // As an earlier run of the program left it: a file of 480 x 270 on disk, nothing in memory.
    const auto address = url ("/cached.png");
    const auto file = makeNoisePng (480, 270);
    // Written under the key the component will compute, so the load finds it.
    ASSERT_TRUE (getImageCacheFolder().getChildFile (makeImageCacheKey (address, {})).replaceWithData (file.getData(), file.getSize()));

    int loaded = 0;
    image.onLoaded = [&] (WebImage&) { ++loaded; };
    image.setSize (100, 50);
    image.setPlacement (juce::RectanglePlacement::fillDestination);
    image.setUrl (address);

    EXPECT_TRUE (image.isLoading()) << "the file is not decoded on the message thread";
    EXPECT_FALSE (image.getImage().isValid());
    ASSERT_TRUE (waitUntil ([&] { return loadFinished (image); }));

    // Covering 100 x 50 at 16:9 takes 100 x 56: the picture is kept at that size, not at the file's.
    const auto fitted = image.getImage();
    // fillDestination scales by max(100 / 480, 50 / 270), about 0.208, so 270 rows become 56.25,
    // kept as 56.
    EXPECT_EQ (fitted.getBounds(), juce::Rectangle<int> (0, 0, 100, 56));
    EXPECT_EQ (loaded, 1) << "it arrives as a download does";
    EXPECT_EQ (requestsFor ("/cached.png"), 0u);

    // Drawn pixel for pixel, centred: rows 3 to 52 of the fitted picture fill the component.
    const auto drawn = zentrova::test::render (image);
    auto resampled = 0;

    // Centred in 50 rows, the 56 rows leave (56 - 50) / 2 = 3 above, so component row y shows
    // fitted row y + 3.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            resampled += drawn.getPixelAt (x, y) != fitted.getPixelAt (x, y + 3) ? 1 : 0;

    EXPECT_EQ (resampled, 0);

    // Another component of the same size finds the fitted picture in memory and shows it at once.
    WebImage second;
    second.setSize (100, 50);
    second.setPlacement (juce::RectanglePlacement::fillDestination);
    second.setUrl (address);
    EXPECT_FALSE (second.isLoading());
    EXPECT_EQ (second.getImage().getBounds(), fitted.getBounds());
}

TEST_F (WebImageTest, AnotherSuffixIsASecondDownloadIntoASecondFile)
{
    image.setUrl (url ("/picture.png"));
    ASSERT_TRUE (waitUntil ([&] { return loadFinished (image); }));
    // The suffix changes the key, so the same URL is fetched again into a second file.
    image.setUrl (url ("/picture.png"), "big");
    ASSERT_TRUE (waitUntil ([&] { return loadFinished (image); }));

    EXPECT_EQ (requestsFor ("/picture.png"), 2u);
    EXPECT_TRUE (getImageCacheFolder().getChildFile (makeImageCacheKey (url ("/picture.png"), "big")).existsAsFile());
    EXPECT_TRUE (image.getImage().isValid());
}

TEST_F (WebImageTest, CorruptCacheFileIsReloadedFromTheNetwork)
{
    // Each case has a key of its own: the picture of an earlier case may still be held in memory
    // (by a request not yet released on a busy machine), and a picture in memory wins over the file.
    const std::pair<const char*, std::string> cases[] { { "garbage", "garbage, not a picture" },
                                                        { "truncated", png.substr (0, png.size() / 2) } };

    // Each case writes a non-picture to its suffix's file, then expects one request, no retry
    // counted, and the served bytes back in the file.
    for (const auto& [suffix, garbage] : cases)
    {
        SCOPED_TRACE (suffix);
        const auto cacheFile = getImageCacheFolder().getChildFile (makeImageCacheKey (url ("/picture.png"), suffix));
        server.clearRequests();
        ASSERT_TRUE (cacheFile.replaceWithData (garbage.data(), garbage.size()));

        WebImage fresh;
        fresh.setSize (40, 30);
        fresh.setUrl (url ("/picture.png"), suffix);
        // The broken file is not shown; the picture stays invalid until the download replaces it.
        EXPECT_FALSE (fresh.getImage().isValid()) << "never shown broken";

        ASSERT_TRUE (waitUntil ([&] { return loadFinished (fresh) && fresh.getImage().isValid(); }));
        EXPECT_EQ (requestsFor ("/picture.png"), 1u);
        EXPECT_EQ (fresh.getRetryCount(), 0);

        juce::MemoryBlock stored;
        ASSERT_TRUE (cacheFile.loadFileAsData (stored));
        EXPECT_EQ (toString (stored), png);
    }
}

TEST_F (WebImageTest, AMissingPictureIsRequestedFiveTimesAtMostAndLeavesNoFile)
{
    int loaded = 0;
    image.onLoaded = [&] (WebImage&) { ++loaded; };
    image.setUrl (url ("/missing.png"));

    // Waits for both the stop and all retries used; the pump then delivers anything still queued
    // before the checks.
    ASSERT_TRUE (waitUntil ([&] { return loadFinished (image) && image.getRetryCount() == WebImage::maxRetries; }));
    zentrova::test::pumpMessages();

    EXPECT_EQ (requestsFor ("/missing.png"), 5u);
    EXPECT_FALSE (image.getImage().isValid());
    EXPECT_EQ (loaded, 0);
    EXPECT_FALSE (image.getCacheFile().exists());

    image.setUrl (url ("/missing.png"));
    EXPECT_FALSE (image.isLoading()) << "the same URL again leaves a failed picture alone";
}

TEST_F (WebImageTest, EmptyUrlClearsAndTheFormerUrlLoadsAgain)
{
    image.setUrl (url ("/picture.png"));
    ASSERT_TRUE (waitUntil ([&] { return loadFinished (image); }));

    image.setUrl (juce::URL());
    EXPECT_FALSE (image.getImage().isValid());

    // The former URL shows again at once, without a second request.
    image.setUrl (url ("/picture.png"));
    EXPECT_TRUE (image.getImage().isValid());
    EXPECT_EQ (requestsFor ("/picture.png"), 1u);
}

TEST_F (WebImageTest, ALoadThatWasSupersededNeverLands)
{
    // The reply stalls part way, keeping the request open until releaseStalls.
    server.on ("GET", "/slow.png", [&] (const zentrova::test::RecordedRequest&)
    {
        auto reply = FakeReply::text (png, "image/png");
        reply.stallAfter = 10;
        return reply;
    });

    image.setUrl (url ("/slow.png"));
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    // Superseded while the server holds the reply; the released reply must not be shown.
    image.setUrl (juce::URL());
    server.releaseStalls();
    // Waits up to the given limit; the result is not checked, as the checks below decide.
    zentrova::test::waitUntil ([&] { return server.inFlight() == 0; }, 2000);
    zentrova::test::pumpMessages();

    EXPECT_FALSE (image.isLoading());
    EXPECT_FALSE (image.getImage().isValid());
}

TEST_F (WebImageTest, DeletingWhileLoadingCancelsQuietly)
{
    server.on ("GET", "/stalled.png", [&] (const zentrova::test::RecordedRequest&)
    {
        auto reply = FakeReply::text (png, "image/png");
        reply.stallAfter = 10;
        return reply;
    });

    auto doomed = std::make_unique<WebImage>();
    doomed->setUrl (url ("/stalled.png"));
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    // Deleted while its request is held; the request must still end after release.
    doomed.reset();
    server.releaseStalls();

    EXPECT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));
    zentrova::test::pumpMessages();
}

TEST_F (WebImageTest, OnlyWebAddressesAreFetched)
{
    // Addresses of these schemes start no load and leave the picture empty.
    for (const auto* address : { "file:///etc/passwd", "ftp://127.0.0.1/x.png", "javascript:alert(1)" })
    {
        WebImage refused;
        refused.setUrl (juce::URL (address));
        EXPECT_FALSE (refused.isLoading()) << address;
        EXPECT_FALSE (refused.getImage().isValid()) << address;
    }
}

TEST_F (WebImageTest, BackgroundAndRoundedCorners)
{
    image.setSize (60, 40);
    // centred leaves the 40 x 30 picture at its own size, 10 pixels in from each side and 5 from
    // top and bottom.
    image.setPlacement (juce::RectanglePlacement::centred);
    image.setUrl (url ("/picture.png"));
    ASSERT_TRUE (waitUntil ([&] { return loadFinished (image); }));
    image.setCornerColour (juce::Colours::blue);
    image.setBackgroundColour (juce::Colours::green);

    const auto picture = zentrova::test::render (image, juce::Colours::black);
    // Each corner shows the corner colour, within 10 per channel for anti-aliasing.
    for (const auto& corner : { juce::Point<int> (0, 0), { 59, 0 }, { 0, 39 }, { 59, 39 } })
        EXPECT_TRUE (zentrova::test::isNear (picture.getPixelAt (corner.x, corner.y), juce::Colours::blue, 10)) << corner.toString();

    EXPECT_EQ (picture.getPixelAt (30, 20), juce::Colours::red);
    // x 1 lies left of the picture, which spans 10 to 49, so the background shows there.
    EXPECT_EQ (picture.getPixelAt (1, 20), juce::Colours::green) << "the centred picture leaves the sides to the background";
}
}
