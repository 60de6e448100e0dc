/*
 * Runs the client's catalogue, account, order, install, feed and editor code end to end against a
 * demo store program that DemoStoreProcess starts for each test, and checks the store itself over
 * plain HTTP with httplib clients. The DemoStoreTest fixture waits for the store's port, points
 * the client's API and pages addresses at it through environment variables, clears the global
 * access token and builds a User over a shared PluginManager, with small listener classes
 * recording every event; TearDown undoes these steps in reverse. Asynchronous work is observed by
 * polling those recorded events, or the store's output lines, through waitUntil. The
 * DemoStoreState tests start their own stores on a state file and check what survives a restart,
 * how unreadable files or links are set aside, and how the file's lock keeps a second store out.
 */
#include "catalogue/ApplicationManager.h"
#include "catalogue/AutoComplete.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/OrderManager.h"
#include "catalogue/OwnedAssetMarker.h"
#include "catalogue/PluginManager.h"
#include "catalogue/Rating.h"
#include "catalogue/User.h"
#include "platform/SpecialFolders.h"
#include "platform/VideoPlayer.h"
#include "service/AccessToken.h"
#include "service/Endpoints.h"
#include "service/ImageDecoder.h"
#include "service/ServiceConfig.h"
#include "service/XmlRequest.h"
#include "supdate/Appcast.h"
#include "supdate/VersionText.h"
#include "tests/catalogue/InstallTestSupport.h"
#include "tests/demo/DemoStoreProcess.h"
#include "tests/service/RequestTestSupport.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/TestEnvironment.h"
#include "ui/Badge.h"
#include "ui/BadgeManager.h"
#include "ui/Fonts.h"
#include "views/EditorView.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using zentrova::test::DemoStoreProcess;
using zentrova::test::RecordingListener;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

namespace
{
// The demo account every signed-in test uses; the store knows it without any state file, since
// DemoStoreState tests sign in with it even on a state that lists no accounts.
constexpr const char* demoEmail = "demo@zentrova.example";
// Besides signing in, the log test and the state test check that this password never shows up in
// the store's output or in the state file.
constexpr const char* demoPassword = "zentrova-demo";
constexpr const char* target7 = "resolume7_win64";
constexpr const char* target6 = "resolume6_win64";
// The catalogue's size: checked after loading, and again after a single-asset fetch to prove that
// fetch added nothing.
constexpr int showcaseSize = 31;
// With five frames per row, a sprite sheet must be 288 * 5 = 1440 pixels wide.
constexpr int spriteFrameWidth = 288;
constexpr int spriteFramesPerRow = 5;

// Records the User's callbacks. Each finished login adds "message|code", so a success with an
// empty message and code reads "|", which signIn expects.
class AccountEvents final : public User::Listener
{
public:
    // The message and code are joined so one string compare checks both, as the wrong-password
    // case does.
    void loginFinished (juce::String message, juce::String code) override { finished.add (message + "|" + code); }
    void loggedIn() override { ++loggedInCount; }
    void logoutFinished (juce::String message) override { loggedOut.add (message); }

    juce::StringArray finished, loggedOut;
    int loggedInCount = 0;
};

// Records catalogue loads as "ok" or "failed" in order, so a test can take the count before a
// fetch and read the entry at that index afterwards.
class CatalogueEvents final : public PluginManager::Listener
{
public:
    void catalogueLoaded (bool ok) override { loaded.add (ok ? "ok" : "failed"); }
    // Only the latest related list is kept, while relatedCount counts every delivery, so a test
    // can wait for exactly one.
    void relatedAssetsLoaded (juce::StringArray ids) override { related = ids; ++relatedCount; }

    juce::StringArray loaded, related;
    int relatedCount = 0;
};

// Keeps each changed order in arrival order (the previous one is dropped), so changed.size()
// counts state changes and changed[n] is the order after the n+1th change.
class OrderEvents final : public OrderManagerListener
{
public:
    void orderChanged (std::shared_ptr<Order> order, std::shared_ptr<Order>) override { changed.push_back (order); }
    void orderFailed (std::shared_ptr<Order>, juce::String message) override { failed.add (message); }

    std::vector<std::shared_ptr<Order>> changed;
    juce::StringArray failed;
};

/** The demo store's query-less path and its query parameters, from an address it wrote. */
juce::StringPairArray queryOf (const juce::String& address)
{
    // The address is parsed by juce::URL, so percent-encoded values come back decoded.
    const juce::URL url (address);
    juce::StringPairArray query;

    // Names and values are paired by index; set replaces an earlier value, so for a name given
    // twice the last value wins.
    for (int i = 0; i < url.getParameterNames().size(); ++i)
        query.set (url.getParameterNames()[i], url.getParameterValues()[i]);

    return query;
}

juce::var jsonOf (const httplib::Result& reply)
{
    // A null result (no connection or no reply) gives a void var instead of being dereferenced, so
    // a test indexing into it fails on a comparison rather than crashing.
    return reply != nullptr ? juce::JSON::parse (juce::String::fromUTF8 (reply->body.data(), (int) reply->body.size())) : juce::var();
}

/** A plain client of a store process: its posts carry the store's origin, as its own pages' do, and
    the bearer token when one is given. */
httplib::Client clientOf (const DemoStoreProcess& store, const juce::String& token = {})
{
    // Every call makes a new client, and so a new connection, to the loopback address at the
    // store's current port.
    httplib::Client client ("127.0.0.1", store.getPort());
    // The store's in-app forms are refused without their own origin (see
    // InAppFormsAreTakenOnlyFromTheStoresOwnPages), so the default Origin makes plain posts pass
    // as coming from the store's pages.
    client.set_default_headers ({ { "Origin", store.getOrigin().toStdString() } });

    // An empty token sends no Authorization header at all, which is how the page posts and sign-in
    // go out.
    if (token.isNotEmpty())
        client.set_bearer_token_auth (token.toStdString());

    return client;
}

// Posts the credentials as form fields to the token endpoint and returns access_token from the
// JSON reply; a refused sign-in or a failed request yields an empty string, which the
// wrong-password checks rely on.
juce::String signInToken (const DemoStoreProcess& store, const juce::String& email, const juce::String& password)
{
    auto client = clientOf (store);
    return jsonOf (client.Post ("/v1/desktop/token", httplib::Params { { "username", email.toStdString() },
                                                                        { "password", password.toStdString() } }))["access_token"];
}

int statusOf (const httplib::Result& reply)
{
    // 0 stands for no reply at all, so it can never be mistaken for a real HTTP status in the
    // comparisons.
    return reply != nullptr ? reply->status : 0;
}

mode_t modeOf (const juce::File& file)
{
    struct stat info {};
    // Masked to the permission bits so the result compares directly with 0600 or 0700; 0 also when
    // stat fails, so a missing file never passes.
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

/** The kind of the file itself (S_IFREG, S_IFLNK, ...), not of what a link points to; 0 when there is none. */
mode_t fileTypeOf (const juce::File& file)
{
    struct stat info {};
    // lstat reports a link as a link, which lets the state tests see that a link set aside stayed
    // a link and that the state path became a regular file.
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

/** Every entry of a folder with its size, modification time and bytes: what a store that touches
    nothing leaves as it was. */
juce::StringArray snapshotOf (const juce::File& folder)
{
    juce::StringArray entries;

    // Links are not followed, so an entry pointing outside the folder is listed as itself.
    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        entries.add (entry.getFileName() + " " + juce::String (entry.getSize()) + " "
                     + juce::String (entry.getLastModificationTime().toMilliseconds()) + " " + entry.loadFileAsString());

    // Sorted so the comparison does not depend on the order the directory listing returns.
    entries.sort (false);
    return entries;
}

/** The tokens a state file holds. */
int tokensIn (const juce::File& stateFile)
{
    // Reads the file afresh on each call, so the count shows what the store has written to disk by
    // then.
    return juce::JSON::parse (stateFile.loadFileAsString())["accounts"]["tokens"].size();
}

// The exit status a store gives when another store holds the state's lock.
constexpr int stateKeptElsewhereExitCode = 3;
// The exit status when the lock path is unusable (a link, pipe or folder).
constexpr int failedExitCode = 1;

class DemoStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops it there and gtest skips the test body; the store's output is
        // printed to show why it never said its port.
        ASSERT_TRUE (store.waitUntilListening()) << store.getOutputLines().joinIntoString ("\n");
        // The third argument 1 overwrites values left by an earlier test's store, whose port
        // differs.
        setenv ("ZENTROVA_API_URL", store.getOrigin().toRawUTF8(), 1);
        setenv ("ZENTROVA_PAGES_URL", store.getOrigin().toRawUTF8(), 1);
        // Must follow setenv: the client's configuration reads these variables only when reloaded.
        ServiceConfig::reloadFromEnvironment();
        // Clears any token a previous test left in the process-wide holder, so each test starts
        // signed out.
        AccessToken::set ({});
        plugins->addListener (&catalogueEvents);
        // The user gets the shared plugin manager and a fake keyring, so no real credential store
        // is touched.
        user = std::make_unique<User> (plugins, std::make_unique<zentrova::test::FakeKeyring>());
        user->addListener (&accountEvents);
    }

    void TearDown() override
    {
        // Listeners are removed before their owners go, in reverse order of SetUp, so no callback
        // reaches a destroyed recorder.
        user->removeListener (&accountEvents);
        user.reset();
        plugins->removeListener (&catalogueEvents);
        AccessToken::set ({});
        // Removes what install tests put in the host's folders, so later tests see nothing
        // installed.
        zentrova::test::clearInstallState();
        // Pages made here without the program's look-and-feel made the fonts holder it takes away.
        Fonts::deleteInstance();
    }

    void signIn()
    {
        // Login is asynchronous: the result arrives through AccountEvents.
        user->login (demoEmail, demoPassword);
        ASSERT_TRUE (waitUntil ([&] { return accountEvents.finished.size() > 0; }));
        // "|" is an empty message and an empty code, the success form AccountEvents records.
        ASSERT_EQ (accountEvents.finished[0], "|");
        // Waits until the owned-assets list has finished loading, so callers can read it straight
        // after signIn.
        ASSERT_TRUE (waitUntil ([&] { return ! user->getStore().isRefreshing(); }));
    }

    void loadCatalogue()
    {
        // Taking the count first lets the fixture load more than once and still check the newest
        // result.
        const auto before = catalogueEvents.loaded.size();
        plugins->fetchPlugins();
        ASSERT_TRUE (waitUntil ([&] { return catalogueEvents.loaded.size() > before; }));
        ASSERT_EQ (catalogueEvents.loaded[before], "ok");
    }

    /** The first asset of the kind, free or paid, tryable or not. */
    std::shared_ptr<Plugin> firstOf (const juce::String& type, bool free, bool tryable = false) const
    {
        // Price zero or less counts as free. tryable must match exactly, so the default false also
        // passes over tryable assets when asking for a free one.
        for (const auto& plugin : plugins->getPlugins())
            if (plugin->getType() == type && (plugin->getPrice() <= 0) == free && plugin->isTryable() == tryable)
                return plugin;

        // An empty pointer when no asset fits; callers assert on it before use.
        return {};
    }

    /** The demo profile's "Resolume Arena 7", as scripts/start.sh lays it out, as the active host. */
    void useDemoHost()
    {
        // Copies the profile's Documents into the documents folder the client scans, so scan finds
        // exactly one host.
        juce::File (ZENTROVA_DEMO_PROFILE_DIR).getChildFile ("Documents").copyDirectoryTo (SpecialFolders::getDocumentsFolder());
        applications.scan();
        ASSERT_EQ (applications.getApplications().size(), 1);
        applications.setActiveApplication (applications.getApplications()[0]);
        // The host found must be the 7 target, the one the tests pass to getBestBundle.
        ASSERT_EQ (applications.getActiveDeploymentTarget(), target7);
    }

    /** Runs a request built by the client's endpoints to its end. */
    static std::shared_ptr<Response> run (std::shared_ptr<Request> request)
    {
        // The listener lives on the stack, so it is removed before returning, after the wait for
        // the finish.
        RecordingListener listener;
        request->addListener (&listener);
        request->start();
        // EXPECT, not ASSERT, because this helper returns a value; a request that never finishes
        // is reported and the test goes on with what the listener holds.
        EXPECT_TRUE (listener.waitForFinish());
        request->removeListener (&listener);
        return listener.response;
    }

    /** A browser on the store's own page: its posts carry the store's origin. */
    httplib::Client browser() const
    {
        httplib::Client client ("127.0.0.1", store.getPort());
        client.set_default_headers ({ { "Origin", store.getOrigin().toStdString() } });
        return client;
    }

    /** The picture at the address, decoded by the client's own image reader. */
    juce::Image fetchImage (const juce::URL& url) const
    {
        auto client = browser();
        // An address with no path is asked for as "/", since httplib needs a path that begins with
        // a slash.
        const auto reply = client.Get (url.getSubPath().isEmpty() ? "/" : ("/" + url.getSubPath()).toStdString());

        // Any failure gives an empty image, so the tests' isValid and width checks report it.
        if (reply == nullptr || reply->status != 200)
            return {};

        return ImageDecoder::decode (reply->body.data(), reply->body.size());
    }

    /** The bundle's archive as a plain client gets it: the store's redirect, then the ticket. */
    std::string downloadArchive (const juce::URL& bundleAddress, const juce::String& token) const
    {
        auto client = browser();

        if (token.isNotEmpty())
            client.set_bearer_token_auth (token.toStdString());

        // The first request must be answered with a 302 to the archive; anything else ends with an
        // empty string.
        const auto redirect = client.Get (("/" + bundleAddress.getSubPath()).toStdString());

        if (redirect == nullptr || redirect->status != 302)
            return {};

        // The ticket address is fetched by a fresh client without the bearer token, so the ticket
        // alone must be enough to get the archive.
        const auto archive = browser().Get (("/" + juce::URL (redirect->get_header_value ("Location")).getSubPath()).toStdString());
        // An empty string for any failure; a ZipFile built over it then has no entries and the
        // entry checks fail.
        return archive != nullptr && archive->status == 200 ? archive->body : std::string();
    }

    // A member, so every test of the fixture gets a store process of its own, started before SetUp
    // and killed after TearDown.
    DemoStoreProcess store;
    ApplicationManager applications { std::make_shared<zentrova::test::FakeProcessFinder>(),
                                      std::make_shared<zentrova::test::FakeSaveDialog>(),
                                      std::make_shared<zentrova::test::FakeRevealer>() };
    // Shared, since the User is handed the same manager that the tests load and search.
    std::shared_ptr<PluginManager> plugins = std::make_shared<PluginManager>();
    std::unique_ptr<User> user;
    AccountEvents accountEvents;
    CatalogueEvents catalogueEvents;
};
}

TEST_F (DemoStoreTest, CatalogueHoldsEveryKindWithPicturesBundlesAndRelatedAssets)
{
    loadCatalogue();
    // Every asset of the showcase arrives in one load.
    ASSERT_EQ (plugins->getPlugins().size(), showcaseSize);

    // Each of these seven kinds must have a free and a paid asset, both with bundles for both
    // targets and three images.
    for (const auto* type : { "plugin_effect", "plugin_source", "plugin_mixer", "wire_effect", "wire_source", "wire_mixer", "footage" })
    {
        SCOPED_TRACE (type);

        for (const auto free : { true, false })
        {
            const auto asset = firstOf (type, free);
            ASSERT_NE (asset, nullptr) << (free ? "free" : "paid");
            // Free assets show the price text "FREE", paid ones something else.
            EXPECT_EQ (asset->getPriceText() == "FREE", free);
            EXPECT_EQ (asset->getHosts(), juce::StringArray ({ "Resolume 6", "Resolume 7.0.0" }));
            // The host versions given are the ones the demo host and the update checks use; each
            // asset must have a bundle for either target.
            EXPECT_NE (asset->getBestBundle (target7, { 7, 22, 1 }), nullptr);
            EXPECT_NE (asset->getBestBundle (target6, { 6, 1, 0 }), nullptr);
            EXPECT_TRUE (asset->getBestBundle (target7, { 7, 22, 1 })->hasMinimumHostVersion());
            // Exactly three images, since image index 2 is fetched below.
            ASSERT_EQ (asset->getImages().size(), 3);
        }

        const auto asset = firstOf (type, true);
        // Only the free asset of each kind has its pictures fetched.
        EXPECT_EQ (fetchImage (asset->getThumbnail()).getWidth(), 480);
        EXPECT_TRUE (fetchImage (asset->getThumbnailLarge()).isValid());
        EXPECT_TRUE (fetchImage (juce::URL (asset->getImages()[2])).isValid());
        const auto sprite = fetchImage (asset->getSprite());
        // One sprite row holds spriteFramesPerRow frames of spriteFrameWidth pixels: 5 * 288 =
        // 1440.
        EXPECT_EQ (sprite.getWidth(), spriteFrameWidth * spriteFramesPerRow);
        EXPECT_GE (sprite.getHeight() / 162 * spriteFramesPerRow, 10);
    }

    // A footage pack is a short clip: numbered pictures in one folder.
    const auto footage = downloadArchive (firstOf ("footage", true)->getBestBundle (target7, { 7, 22, 1 })->getUrl(), {});
    // false means the stream does not copy the bytes, so footage must stay alive while the zip is
    // read.
    juce::MemoryInputStream footageBytes (footage.data(), footage.size(), false);
    juce::ZipFile clip (footageBytes);
    // Four entries, of which the first three are decoded as pictures.
    ASSERT_EQ (clip.getNumEntries(), 4);
    for (int i = 0; i < 3; ++i)
    {
        // Each entry's bytes are read whole and decoded with the client's own image reader, as an
        // install would meet them.
        std::unique_ptr<juce::InputStream> frame (clip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        frame->readIntoMemoryBlock (bytes);
        EXPECT_TRUE (ImageDecoder::decode (bytes.getData(), bytes.getSize()).isValid()) << clip.getEntry (i)->filename;
    }

    const auto asset = firstOf ("wire_source", true);
    plugins->fetchRelated (asset);
    // Exactly one delivery of related assets for one request.
    ASSERT_TRUE (waitUntil ([&] { return catalogueEvents.relatedCount == 1; }));
    // Two related assets, each of the same kind as the asset they relate to.
    ASSERT_EQ (catalogueEvents.related.size(), 2);
    for (const auto& id : catalogueEvents.related)
        EXPECT_EQ (plugins->findPlugin (id)->getType(), "wire_source");

    // A single asset's reply updates the same asset, it adds none.
    plugins->fetchPlugin (asset->getId(), "tags,bundles");
    // The single asset's reply is seen in the store's request log, as its path with status 200.
    EXPECT_TRUE (waitUntil ([&] { return store.getOutputLines().joinIntoString ("\n").contains ("/v1/user/assets/" + asset->getId() + " 200"); }));
    // The count stays at showcaseSize: the reply updated the asset already held.
    EXPECT_EQ (plugins->getPlugins().size(), showcaseSize);
}

TEST_F (DemoStoreTest, MediaFilesCompletionAndFeedsReadByTheClient)
{
    auto frontpage = endpoints::createFrontpageRequest();
    // run must finish before takeXml, which takes the parsed document out of the request.
    ASSERT_EQ (run (frontpage)->getStatus(), 200);
    const auto xml = frontpage->takeXml();
    ASSERT_NE (xml, nullptr);
    // The front page holds five tiles, of which exactly one is a video.
    ASSERT_EQ (xml->getNumChildElements(), 5);
    juce::StringArray videos;
    for (const auto* tile : xml->getChildIterator())
    {
        EXPECT_TRUE (tile->getChildByName ("tag")->getAllSubText().isNotEmpty());

        if (tile->getChildByName ("type")->getAllSubText() == "video")
            videos.add (tile->getChildByName ("vid")->getAllSubText());

        // A picture tile's picture, or a video tile's poster, shown until the video plays.
        ASSERT_NE (tile->getChildByName ("img"), nullptr);
        // Each tile's picture must be served by the store and decode.
        EXPECT_TRUE (fetchImage (juce::URL (tile->getChildByName ("img")->getAllSubText())).isValid());
    }

    // The video tile's clip is the demo store's own, and the client's player plays it.
    ASSERT_EQ (videos.size(), 1);
    // The clip is served by the demo store itself, under its media path.
    EXPECT_TRUE (videos[0].startsWith (store.getOrigin() + "/storage/app/media/"));
    VideoPlayer player;
    ASSERT_TRUE (player.load (juce::URL (videos[0])));
    // webWaitMs gives the player a longer wait than the default; its error is printed if no two
    // frames show.
    ASSERT_TRUE (waitUntil ([&] { return player.getFramesShown() >= 2; }, webWaitMs)) << player.getError();
    // The first frames' size shows the clip decoded at its own dimensions.
    EXPECT_EQ (player.getCurrentFrame().getWidth(), 480);
    EXPECT_EQ (player.getCurrentFrame().getHeight(), 270);

    // The web site's pages, which the client opens in the user's browser, exist as named pages.
    setenv ("ZENTROVA_WEB_URL", store.getOrigin().toRawUTF8(), 1);
    // Reload again, so getWebSitePage builds addresses on the store's origin.
    ServiceConfig::reloadFromEnvironment();
    for (const auto* path : { "/help", "/password/lost", "/privacypolicy" })
    {
        auto client = browser();
        // Only the page address's path is sent, to the local store.
        const auto page = client.Get (("/" + ServiceConfig::get().getWebSitePage (path).getSubPath()).toStdString());
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->status, 200) << path;
        // Every page served by the demo store carries "Demo store" in its body.
        EXPECT_NE (page->body.find ("Demo store"), std::string::npos) << path;
    }

    BadgeManager badges;
    badges.fetchBadges();
    // Badges load asynchronously; three entries are expected.
    ASSERT_TRUE (waitUntil ([&] { return badges.getEntries().size() == 3; }));
    EXPECT_NE (badges.createBadge ("bestseller"), nullptr);

    // A tile shows the part of its ribbon inside the tile's corner: every pixel of a label's text
    // lies there.
    for (const auto& entry : badges.getEntries())
    {
        // Rendered with and without the label on the same colour: pixels that differ belong to the
        // text.
        const auto withText = Badge::renderRibbon (entry.label, juce::Colour (entry.colour));
        const auto withoutText = Badge::renderRibbon ({}, juce::Colour (entry.colour));
        int textPixels = 0, clippedPixels = 0;

        for (int y = 0; y < withText.getHeight(); ++y)
            for (int x = 0; x < withText.getWidth(); ++x)
                if (withText.getPixelAt (x, y) != withoutText.getPixelAt (x, y))
                {
                    ++textPixels;
                    // A text pixel counts as clipped when the badge offset moves it to a negative
                    // coordinate, outside the tile; with an offsetX of -20, say, a pixel at x = 10
                    // lands at -10.
                    clippedPixels += x + Badge::offsetX < 0 || y + Badge::offsetY < 0 ? 1 : 0;
                }

        // Some text must be drawn at all, or the clipping check would pass on nothing.
        EXPECT_GT (textPixels, 0) << entry.label;
        EXPECT_EQ (clippedPixels, 0) << entry.label << " does not fit the ribbon's visible part";
    }

    AutoComplete completion;
    // Polled until completion of the partial text gives the full phrase.
    EXPECT_TRUE (waitUntil ([&] { return completion.complete ("kaleido b") == "kaleido bloom"; }));

    for (const auto* version : { "v1", "v2" })
    {
        auto feed = RequestPool::getInstance()->createXmlRequest (endpoints::createUpdateFeedUrl (version));
        // The feed is asked for as text and then parsed as XML by takeXml.
        feed->setResponseKind (Request::Text);
        ASSERT_EQ (run (feed)->getStatus(), 200);
        const auto root = feed->takeXml();
        const auto items = supdate::parseAppcast (root.get());
        // Each of both feed versions holds one item.
        ASSERT_EQ (items.size(), 1u) << version;
        // The item's version is not newer than 1.0.103, so a client at that version sees no
        // update.
        EXPECT_FALSE (supdate::isNewerThan (items[0].version, supdate::parseVersion ("1.0.103")));
        EXPECT_EQ (items[0].os, 1);
    }
}

TEST_F (DemoStoreTest, DemoAccountSignsInOwnsAnAssetRatesAndSignsOut)
{
    struct Lookup
    {
        const char* address;
        int status;
        const char* code;
    };

    // The lookup matches the address without regard to case; an unknown address is 404 and text
    // that is not an address is 422, each with its code.
    for (const auto& row : { Lookup { demoEmail, 200, "user.found" }, Lookup { "DEMO@zentrova.example", 200, "user.found" },
                             Lookup { "nobody@zentrova.example", 404, "user.not_found" }, Lookup { "not an address", 422, "validation" } })
    {
        const auto reply = run (endpoints::createEmailLookupRequest (row.address));
        EXPECT_EQ (reply->getStatus(), row.status) << row.address;
        EXPECT_EQ (reply->getJson()["code"].toString(), row.code) << row.address;
    }

    // Bytes that are not UTF-8 are refused like a wrong address, and the store goes on serving.
    auto client = browser();
    // Percent-encoded bytes that are not valid UTF-8 in the address part of the path.
    const auto garbled = client.Get ("/v1/users/email/%ff%fe%c0@zentrova.example");
    ASSERT_NE (garbled, nullptr);
    EXPECT_EQ (garbled->status, 422);
    // The register form answers invalid bytes with its page and a message, not an error status.
    const auto garbledForm = client.Post ("/inapp/register", "email=%ff%c0%80@x.example&password=%fe", "application/x-www-form-urlencoded");
    ASSERT_NE (garbledForm, nullptr);
    EXPECT_NE (garbledForm->body.find ("Please give an e-mail address"), std::string::npos);

    // A wrong password is reported through loginFinished with the store's message and code.
    user->login (demoEmail, "wrong");
    ASSERT_TRUE (waitUntil ([&] { return accountEvents.finished.size() == 1; }));
    EXPECT_EQ (accountEvents.finished[0], "The e-mail address or the password is wrong.|auth.invalid_credentials");
    // Cleared so signIn's check of finished[0] sees its own result.
    accountEvents.finished.clear();

    signIn();
    EXPECT_EQ (user->getEmail(), demoEmail);
    EXPECT_EQ (user->getFirstName(), "Demo");
    // The expiry, in milliseconds, lies in the future.
    EXPECT_GT (user->getExpiresAt(), juce::Time::currentTimeMillis());
    const auto& owned = user->getStore().getOwnedAssets();
    // Two owned assets, in this order: an asset and the shader editor's plug-in.
    ASSERT_EQ (owned.size(), 2u);
    EXPECT_EQ (owned[0].name, "Particle Drift");
    EXPECT_EQ (owned[1].name, EditorView::editorPluginName);
    // Statistics for one host and version are accepted.
    EXPECT_EQ (run (endpoints::createStatsRequest ({ { "arena", "7.22.1.0", true } }))->getStatus(), 200);

    // Other users' reviews of the owned asset, then the user's own.
    const auto reviews = Rating::parseList (run (endpoints::createAssetRatingsRequest (owned[0].id))->getJson());
    // Two reviews by others exist before the user's own.
    EXPECT_EQ (reviews.size(), 2);
    const auto rated = run (endpoints::createRateAssetRequest (owned[0].id, -1.0, "Great in the demo"));
    // 201: the rating was created.
    ASSERT_EQ (rated->getStatus(), 201);
    EXPECT_EQ (Rating::fromVar (rated->getJson())->description, "Great in the demo");
    // The user's review raises the count from 2 to 3.
    EXPECT_EQ (Rating::parseList (run (endpoints::createAssetRatingsRequest (owned[0].id))->getJson()).size(), 3);
    EXPECT_EQ (run (endpoints::createFeedbackRequest ("Hello"))->getStatus(), 200);

    // Saved before logout, so the old token can be put back to test it against the store.
    const auto token = AccessToken::get();
    user->logout();
    ASSERT_TRUE (waitUntil ([&] { return accountEvents.loggedOut.size() == 1; }));
    // An empty message means the logout succeeded.
    EXPECT_EQ (accountEvents.loggedOut[0], "");
    EXPECT_FALSE (user->isSignedIn());

    // The token is dead at the store too.
    AccessToken::set (token);
    // 401 shows the store ended the token itself, not just the client.
    EXPECT_EQ (run (endpoints::createProfileRequest())->getStatus(), 401);
}

TEST_F (DemoStoreTest, PurchaseEndsOnTheCardPageThenTheBundleDownloads)
{
    signIn();
    loadCatalogue();
    const auto asset = firstOf ("plugin_effect", false);
    ASSERT_NE (asset, nullptr);
    const auto bundleAddress = asset->getBestBundle (target7, { 7, 22, 1 })->getUrl();
    // Before any purchase the paid bundle's download is forbidden (403) for a signed-in user.
    EXPECT_EQ (run (endpoints::createDownloadRequest (bundleAddress, zentrova::test::makeTempFolder ("early").getChildFile ("a.zip")))->getStatus(), 403);

    OrderManager orders;
    OrderEvents events;
    orders.addListener (&events);
    // true only starts the order; its state arrives through OrderEvents.
    ASSERT_TRUE (orders.createOrder (asset));
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 1; })) << events.failed.joinIntoString (",");
    EXPECT_TRUE (events.changed[0]->isPending());
    EXPECT_EQ (events.changed[0]->getAssetId(), asset->getId());
    // Prices are in cents and totals in currency units: a price of 1299 gives a total of 12.99.
    EXPECT_EQ (events.changed[0]->getTotalAmount(), (float) asset->getPrice() / 100.0f);

    // Paying moves the order to awaiting payment by card, with an update address on the store's
    // in-app pages.
    orders.payOrder();
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 2; }));
    const auto waiting = events.changed[1];
    EXPECT_TRUE (waiting->isPendingPayment());
    EXPECT_EQ (waiting->getPaymentMethodType(), PaymentMethod::creditCard);
    EXPECT_FALSE (waiting->isCryptoPayment());
    EXPECT_TRUE (waiting->getUpdateUrl().toString (true).startsWith (store.getOrigin() + "/inapp/"));

    // The card page, as the embedded browser would load and submit it.
    auto client = browser();
    // The card page takes the order's secret as a query parameter.
    const auto pagePath = "/" + waiting->getUpdateUrl().getSubPath() + "?secret=" + waiting->getSecret();
    const auto page = client.Get (pagePath.toStdString());
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->status, 200);
    EXPECT_NE (page->body.find ("Demo store"), std::string::npos);
    // The page carries the cancel result the client looks for in the embedded browser.
    EXPECT_NE (page->body.find ("je=user_cancelled"), std::string::npos);

    // A wrong secret pays nothing.
    const auto payPath = "/" + waiting->getUpdateUrl().getSubPath() + "/pay";
    // A wrong secret is answered with a redirect whose query holds an error parameter, je.
    const auto stranger = client.Post (payPath.toStdString(), httplib::Params { { "secret", "0000" } });
    ASSERT_NE (stranger, nullptr);
    EXPECT_TRUE (queryOf (juce::String (stranger->get_header_value ("Location"))).containsKey ("je"));

    // The right secret redirects to inapp/result with jc=1.
    const auto paid = client.Post (("/" + waiting->getUpdateUrl().getSubPath() + "/pay").toStdString(),
                                   httplib::Params { { "secret", waiting->getSecret().toStdString() } });
    ASSERT_NE (paid, nullptr);
    const juce::String result (paid->get_header_value ("Location"));
    EXPECT_EQ (juce::URL (result).getSubPath(), "inapp/result");
    EXPECT_EQ (queryOf (result)["jc"], "1");

    // Refreshing the order brings its third state: completed.
    orders.refreshOrder ({});
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 3; }));
    EXPECT_TRUE (events.changed[2]->isCompleted());
    orders.closeOrder ({});

    // The owned list refreshes asynchronously; the purchase must appear in it.
    user->getStore().refresh();
    ASSERT_TRUE (waitUntil ([&] { return user->getStore().findOwnedAsset (asset->getId()) != nullptr; }));

    const auto archive = downloadArchive (bundleAddress, AccessToken::get());
    // The ticket segment shows in the store's log as the literal <ticket>, so a ticket's value
    // never appears in its output.
    EXPECT_TRUE (waitUntil ([&] { return store.getOutputLines().joinIntoString ("\n")
                                             .contains ("GET /storage/app/media/downloads/<ticket>/" + asset->getSlug() + ".zip 200"); }));
    juce::MemoryInputStream zipBytes (archive.data(), archive.size(), false);
    juce::ZipFile zip (zipBytes);
    // The archive holds a folder named after the asset without spaces, with a library of the same
    // name inside.
    const auto folder = asset->getName().removeCharacters (" ");
    EXPECT_NE (zip.getEntry (folder + "/" + folder + ".dll"), nullptr);

    // A second purchase, cancelled as the checkout does after the card page's Cancel.
    const auto other = firstOf ("footage", false);
    ASSERT_TRUE (orders.createOrder (other));
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 4; }));
    // The fourth change created the order; the fifth is the cancellation.
    orders.updateOrder ({ { "status", "cancelled" } });
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 5; }));
    EXPECT_TRUE (events.changed[4]->isCancelled());

    // Buying what is owned is refused with the store's message.
    orders.closeOrder ({});
    ASSERT_TRUE (orders.createOrder (asset));
    ASSERT_TRUE (waitUntil ([&] { return events.failed.size() == 1; }));
    // The store's refusal message reaches orderFailed as it is.
    EXPECT_EQ (events.failed[0], "You already own this asset.");
    orders.removeListener (&events);
}

TEST_F (DemoStoreTest, FreeAndTryableBundlesInstallIntoTheDemoHostThatStartShMakes)
{
    useDemoHost();
    signIn();
    loadCatalogue();
    zentrova::test::InstallRecorder recorder;

    struct Case
    {
        const char* type;
        bool free, tryable;
        juce::String expectedMessage;
    };

    // Paid and tryable: the try button installs it with the same download, before any purchase.
    for (const auto& row : { Case { "plugin_effect", true, false, {} }, Case { "wire_mixer", true, false, {} },
                             Case { "plugin_mixer", false, false, "Failed to download bundle." },
                             Case { "plugin_mixer", false, true, {} }, Case { "wire_source", false, true, {} } })
    {
        SCOPED_TRACE (juce::String (row.type) + (row.tryable ? " tryable" : ""));
        const auto asset = firstOf (row.type, row.free, row.tryable);
        ASSERT_NE (asset, nullptr);
        EXPECT_FALSE (asset->isOwned());
        asset->addListener (&recorder);
        const auto before = recorder.finishedCount;
        // The bundle is chosen for the active host's target and version that useDemoHost set.
        asset->install (asset->getBestBundle (applications.getActiveDeploymentTarget(), applications.getActiveVersion()));
        ASSERT_TRUE (waitUntil ([&] { return recorder.finishedCount > before; }));
        EXPECT_EQ (recorder.lastMessage, row.expectedMessage);
        // Installed exactly when no failure message came.
        EXPECT_EQ (asset->isInstalled (target7), row.expectedMessage.isEmpty());
        asset->removeListener (&recorder);
    }

    const auto folderName = firstOf ("plugin_effect", true)->getName().removeCharacters (" ");
    // A plug-in lands in the target's plug-in folder, in a folder named after it without spaces.
    EXPECT_TRUE (getPluginFolder (target7).getChildFile (folderName).getChildFile (folderName + ".dll").existsAsFile());
    const auto wire = firstOf ("wire_mixer", true);
    // A wire patch lands in a folder named by the asset's id.
    EXPECT_TRUE (getWirePatchFolder().getChildFile (wire->getId()).isDirectory());

    // Signed out, nothing is tried.
    const auto tryable = firstOf ("plugin_effect", false, true);
    // Signed out, the tryable download is refused with 401, unlike the 403 a signed-in user gets
    // for an unpaid bundle.
    AccessToken::set ({});
    EXPECT_EQ (run (endpoints::createDownloadRequest (tryable->getBestBundle (target7, { 7, 22, 1 })->getUrl(),
                                                      zentrova::test::makeTempFolder ("signed-out").getChildFile ("a.zip")))->getStatus(), 401);
}

TEST_F (DemoStoreTest, ShaderEditorFindsItsPlugInOwnedByTheDemoAccountAndInstallsIt)
{
    useDemoHost();
    // Added before signIn so the owned list it receives marks the plug-ins, and removed after the
    // catalogue load has been marked.
    OwnedAssetMarker ownership (*plugins, user->getStore());
    user->getStore().addListener (&ownership);
    signIn();
    loadCatalogue();
    user->getStore().removeListener (&ownership);

    const auto editorPlugin = plugins->findPluginByName (EditorView::editorPluginName);
    ASSERT_NE (editorPlugin, nullptr);
    EXPECT_TRUE (editorPlugin->isOwned());
    EXPECT_FALSE (editorPlugin->isInstalled (target7));

    FakePrompter prompter;
    OrderManager orders;
    EditorView editor (*plugins, orders, applications);
    // Showing the editor makes it find its plug-in and install it, since the account owns it.
    editor.setVisible (true);
    EXPECT_TRUE (waitUntil ([&] { return editorPlugin->isInstalled (target7); }));
    // No prompt may be shown during the install.
    EXPECT_TRUE (prompter.boxes.empty()) << prompter.boxes[0].message;
    EXPECT_EQ (orders.getOrder(), nullptr) << "an owned plug-in is installed, not bought";
}

TEST_F (DemoStoreTest, RegisterPageHandsANewAccountsTokenToTheClient)
{
    constexpr const char* newEmail = "new.user@zentrova.example";
    // The register address carries the email to fill in.
    const auto registerUrl = endpoints::createRegisterUrl().withParameter ("email", newEmail);
    auto client = browser();
    // The query string follows the path as given, so the store sees the email parameter.
    const auto page = client.Get (("/" + registerUrl.getSubPath() + registerUrl.getQueryString()).toStdString());
    ASSERT_NE (page, nullptr);
    ASSERT_EQ (page->status, 200);
    EXPECT_NE (page->body.find ("Demo store"), std::string::npos);
    EXPECT_NE (page->body.find (newEmail), std::string::npos);
    // The register page carries the same cancel result as the card page.
    EXPECT_NE (page->body.find ("je=user_cancelled"), std::string::npos);

    const httplib::Params form { { "email", newEmail }, { "first_name", "Nia" }, { "last_name", "Berg" }, { "password", "s3cret pass" } };
    const auto created = client.Post ("/inapp/register", form);
    ASSERT_NE (created, nullptr);
    // A successful registration redirects with jc=1, the new token and its lifetime.
    const auto result = queryOf (juce::String (created->get_header_value ("Location")));
    ASSERT_EQ (result["jc"], "1");
    ASSERT_TRUE (result["token"].isNotEmpty());

    // The same address cannot register twice; the page says so instead of ending.
    const auto again = client.Post ("/inapp/register", form);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->status, 200);
    EXPECT_NE (again->body.find ("An account exists"), std::string::npos);

    // expires_in is in seconds: with expires_in 3600 and a current time of 1,000,000 s, expiresAt
    // is (3600 + 1000000) * 1000 milliseconds.
    const auto expiresAt = (result["expires_in"].getLargeIntValue() + juce::Time::currentTimeMillis() / 1000) * 1000;
    user->loginWithToken (result["token"], expiresAt);
    ASSERT_TRUE (waitUntil ([&] { return accountEvents.finished.size() == 1; }));
    EXPECT_EQ (accountEvents.finished[0], "|");
    EXPECT_EQ (user->getEmail(), newEmail);
    EXPECT_EQ (user->getFirstName(), "Nia");
    // The new account is now found by the email lookup.
    EXPECT_EQ (run (endpoints::createEmailLookupRequest (newEmail))->getStatus(), 200);
}

TEST_F (DemoStoreTest, EveryLogLineSaysDemoAndCarriesNoSecrets)
{
    signIn();
    const auto token = AccessToken::get();
    // The port, the banner, then sign-in, owned list and catalogue, one line each.
    ASSERT_TRUE (waitUntil ([&] { return store.getOutputLines().size() >= 5; }));
    const auto lines = store.getOutputLines();
    // The first line is the port line DemoStoreProcess reads.
    EXPECT_EQ (lines[0], "[demo store] port " + juce::String (store.getPort()));

    for (int i = 0; i < lines.size(); ++i)
    {
        EXPECT_TRUE (lines[i].startsWith ("[demo store] ")) << lines[i];
        // Neither the token nor the password appears in any line.
        EXPECT_FALSE (lines[i].contains (token)) << lines[i];
        EXPECT_FALSE (lines[i].contains (demoPassword)) << lines[i];
    }

    // The banner, the second line, says DEMO.
    EXPECT_TRUE (lines[1].contains ("DEMO"));
}

TEST (DemoStoreGenerated, ServesACatalogueOfTwoThousandForMeasurements)
{
    // A store of its own, outside the fixture, making a catalogue of two thousand assets.
    DemoStoreProcess store ({ "--assets", "2000" });
    ASSERT_TRUE (store.waitUntilListening());
    // Only the API address is needed here; the fixture's TearDown does not run for a plain TEST.
    setenv ("ZENTROVA_API_URL", store.getOrigin().toRawUTF8(), 1);
    ServiceConfig::reloadFromEnvironment();

    PluginManager plugins;
    CatalogueEvents events;
    plugins.addListener (&events);
    plugins.fetchPlugins();
    // Two thousand assets made and sent by the store's process: the sanitizer build on a machine busy
    // with other builds took over the default wait.
    ASSERT_TRUE (waitUntil ([&] { return events.loaded.size() == 1; }, webWaitMs));
    EXPECT_EQ (events.loaded[0], "ok");
    EXPECT_EQ (plugins.getPlugins().size(), 2000);
    plugins.removeListener (&events);
}

TEST_F (DemoStoreTest, InAppFormsAreTakenOnlyFromTheStoresOwnPages)
{
    signIn();
    loadCatalogue();
    OrderManager orders;
    OrderEvents events;
    orders.addListener (&events);
    // A paid order brought to awaiting payment gives the pay address and secret the forged posts
    // use.
    ASSERT_TRUE (orders.createOrder (firstOf ("plugin_effect", false)));
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 1; }));
    orders.payOrder();
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 2; }));
    const auto cardPage = events.changed[1]->getUpdateUrl();
    const auto payPath = ("/" + cardPage.getSubPath() + "/pay").toStdString();
    const httplib::Params payForm { { "secret", events.changed[1]->getSecret().toStdString() } };
    // The store's own origin as text, for Origin and Referer values.
    const auto own = store.getOrigin().toStdString();

    struct Sender
    {
        const char* what;
        httplib::Headers headers;
    };

    const Sender foreign[] = {
        { "a foreign Origin", { { "Origin", "http://evil.example" } } },
        { "an opaque Origin", { { "Origin", "null" } } },
        { "another port of the store's host", { { "Origin", "http://127.0.0.1:" + std::to_string (store.getPort() == 1 ? 2 : 1) } } },
        { "a foreign Origin beside the store's Referer", { { "Origin", "http://evil.example" }, { "Referer", own + "/inapp/register" } } },
        { "a foreign Referer", { { "Referer", "http://evil.example/inapp/register" } } },
        { "a Referer on a host that begins like the store's", { { "Referer", own + ".evil.example/inapp/register" } } },
        { "neither Origin nor Referer", {} },
    };

    // One kept-alive connection: a refused form's unread body must not be taken for a request.
    httplib::Client stranger ("127.0.0.1", store.getPort());
    stranger.set_keep_alive (true);

    for (size_t i = 0; i < std::size (foreign); ++i)
    {
        SCOPED_TRACE (foreign[i].what);
        const auto email = "foreign" + std::to_string (i) + "@zentrova.example";
        const auto registered = stranger.Post ("/inapp/register", foreign[i].headers,
                                               httplib::Params { { "email", email }, { "password", "pass" } });
        // ASSERT, since the next line reads the reply's body.
        ASSERT_EQ (statusOf (registered), 403);
        EXPECT_NE (registered->body.find ("not the demo store's own"), std::string::npos);
        // The pay form and a delete of the register page are refused just the same.
        EXPECT_EQ (statusOf (stranger.Post (payPath.c_str(), foreign[i].headers, payForm)), 403);
        EXPECT_EQ (statusOf (stranger.Delete ("/inapp/register", foreign[i].headers)), 403);
        // A plain page visit is served whatever its headers; only changes are guarded.
        EXPECT_EQ (statusOf (stranger.Get ("/inapp/register")), 200);
        // 404 proves the refused registration made no account.
        EXPECT_EQ (run (endpoints::createEmailLookupRequest (email))->getStatus(), 404);
    }

    // Refused posts are logged with their status.
    EXPECT_TRUE (store.getOutputLines().contains ("[demo store] POST /inapp/register 403"));

    // A visit to the pay address pays nothing, even with the secret.
    EXPECT_EQ (statusOf (stranger.Get ((payPath + "?secret=" + payForm.begin()->second).c_str())), 404);
    orders.refreshOrder ({});
    ASSERT_TRUE (waitUntil ([&] { return events.changed.size() == 3; }));
    // The order is still awaiting payment: nothing forged paid it.
    EXPECT_TRUE (events.changed[2]->isPendingPayment());

    // The store's own pages: a browser sends their origin, or at least their address.
    const Sender ownPages[] = {
        { "the store's Origin", { { "Origin", own } } },
        { "the store's page as Referer", { { "Referer", own + "/inapp/register?email=x" } } },
    };

    for (size_t i = 0; i < std::size (ownPages); ++i)
    {
        SCOPED_TRACE (ownPages[i].what);
        const auto email = "own" + std::to_string (i) + "@zentrova.example";
        const auto registered = stranger.Post ("/inapp/register", ownPages[i].headers,
                                               httplib::Params { { "email", email }, { "password", "pass" } });
        // 303: the store's own origin, or its page as Referer, registers.
        ASSERT_EQ (statusOf (registered), 303);
        EXPECT_EQ (queryOf (juce::String (registered->get_header_value ("Location")))["jc"], "1");
        EXPECT_EQ (run (endpoints::createEmailLookupRequest (email))->getStatus(), 200);
    }

    // The same Referer is taken for the pay form, which pays the order.
    const auto paid = stranger.Post (payPath.c_str(), ownPages[1].headers, payForm);
    ASSERT_EQ (statusOf (paid), 303);
    EXPECT_EQ (queryOf (juce::String (paid->get_header_value ("Location")))["jc"], "1");
    orders.removeListener (&events);
}

TEST (DemoStoreState, AccountsTokensOrdersAndOwnershipOutliveARestart)
{
    constexpr const char* newEmail = "kept@zentrova.example";
    constexpr const char* newPassword = "kept pass";
    // The demo-store folder does not exist yet; the store makes it, owner-only as checked below.
    const auto stateFile = zentrova::test::makeTempFolder ("kept").getChildFile ("demo-store").getChildFile ("state.json");
    const juce::StringArray arguments { "--state", stateFile.getFullPathName() };
    juce::String token, newToken, orderId;
    juce::StringArray paidIds;

    {
        DemoStoreProcess first (arguments);
        ASSERT_TRUE (first.waitUntilListening());
        // The demo account's token, checked again after the restart.
        token = signInToken (first, demoEmail, demoPassword);
        ASSERT_TRUE (token.isNotEmpty());

        auto page = clientOf (first);
        const auto registered = page.Post ("/inapp/register", httplib::Params { { "email", newEmail }, { "password", newPassword } });
        ASSERT_EQ (statusOf (registered), 303);
        // The new account's token from the register redirect's query.
        newToken = queryOf (juce::String (registered->get_header_value ("Location")))["token"];

        auto client = clientOf (first, token);
        const auto catalogue = jsonOf (client.Get ("/v4/assets"))["data"];
        ASSERT_TRUE (catalogue.isArray());
        // Paid assets that are not tryable can only be had by buying; two are needed, one for each
        // run.
        for (const auto& asset : *catalogue.getArray())
            if ((int) asset["price"] > 0 && ! (bool) asset["is_tryable"])
                paidIds.add (asset["id"]);

        ASSERT_GE (paidIds.size(), 2);
        const auto order = jsonOf (client.Post ("/v1/user/orders", httplib::Params { { "asset_id", paidIds[0].toStdString() } }));
        orderId = order["id"];
        // The order is paid through the API first, then through the checkout page with its secret.
        ASSERT_EQ (statusOf (client.Post (("/v1/user/orders/" + orderId + "/pay").toRawUTF8())), 200);
        const auto paid = page.Post (("/inapp/checkout/" + orderId + "/pay").toRawUTF8(),
                                     httplib::Params { { "secret", order["secret"].toString().toStdString() } });
        ASSERT_EQ (statusOf (paid), 303);
        ASSERT_EQ (queryOf (juce::String (paid->get_header_value ("Location")))["jc"], "1");
    }   // Killed outright: each change was on disk before it was answered.

    // The state file is owner-only (0600) and its folder owner-only (0700).
    EXPECT_EQ (modeOf (stateFile), 0600u);
    EXPECT_EQ (modeOf (stateFile.getParentDirectory()), 0700u);
    // Neither password appears in the file in plain text.
    EXPECT_FALSE (stateFile.loadFileAsString().contains (newPassword)) << "passwords are kept hashed";
    EXPECT_FALSE (stateFile.loadFileAsString().contains (demoPassword));

    DemoStoreProcess second (arguments);
    ASSERT_TRUE (second.waitUntilListening());
    // The second store reports the state it read: its path followed by " (" and its counts.
    EXPECT_TRUE (waitUntil ([&] { return second.getOutputLines().joinIntoString ("\n").contains ("state: " + stateFile.getFullPathName() + " ("); }))
        << second.getOutputLines().joinIntoString ("\n");

    auto client = clientOf (second, token);
    EXPECT_EQ (jsonOf (client.Get ("/v1/user"))["email"].toString(), demoEmail);
    const auto ownedList = jsonOf (client.Get ("/v1/user/store"))["data"];
    ASSERT_TRUE (ownedList.isArray());
    juce::StringArray owned;
    for (const auto& record : *ownedList.getArray())
        owned.add (record["id"]);
    EXPECT_TRUE (owned.contains (paidIds[0])) << owned.joinIntoString (",");
    // The order completed in the first run is still completed.
    EXPECT_EQ (jsonOf (client.Get (("/v1/user/orders/" + orderId).toRawUTF8()))["status"].toString(), "completed");

    EXPECT_EQ (jsonOf (clientOf (second, newToken).Get ("/v1/user"))["email"].toString(), newEmail);
    // The new account's password still works after the restart, and a wrong one gives no token.
    EXPECT_TRUE (signInToken (second, newEmail, newPassword).isNotEmpty());
    EXPECT_TRUE (signInToken (second, newEmail, "wrong").isEmpty());

    // Order numbers go on from where the first run stopped.
    const auto next = jsonOf (client.Post ("/v1/user/orders", httplib::Params { { "asset_id", paidIds[1].toStdString() } }));
    // The next order's number is above the last one of the first run.
    EXPECT_GT (next["id"].toString().getIntValue(), orderId.getIntValue());
}

TEST (DemoStoreState, AStoreWithNoOrderNumberLeftRefusesOrdersAndKeepsItsState)
{
    const auto stateFile = zentrova::test::makeTempFolder ("numbers").getChildFile ("state.json");
    const auto stateLine = "[demo store] state: " + stateFile.getFullPathName();
    // Room for one more order.
    const std::string saved = R"({"version": 1, "accounts": {"list": [], "tokens": []}, "orders": {"list": [], "next_id": 2147483645}})";
    ASSERT_TRUE (stateFile.replaceWithData (saved.data(), saved.size()));

    DemoStoreProcess store ({ "--state", stateFile.getFullPathName() });
    ASSERT_TRUE (store.waitUntilListening());
    auto client = clientOf (store, signInToken (store, demoEmail, demoPassword));
    const auto catalogue = jsonOf (client.Get ("/v4/assets"))["data"];
    ASSERT_TRUE (catalogue.isArray());
    juce::String paidId;
    for (const auto& asset : *catalogue.getArray())
        if ((int) asset["price"] > 0 && ! (bool) asset["is_tryable"] && paidId.isEmpty())
            paidId = asset["id"];

    const httplib::Params order { { "asset_id", paidId.toStdString() } };
    // The first order takes number 2147483645 and is created (201).
    const auto last = client.Post ("/v1/user/orders", order);
    EXPECT_EQ (statusOf (last), 201);
    EXPECT_EQ (jsonOf (last)["id"].toString(), "2147483645");
    // The next one is refused with 422 and the store's message.
    const auto refused = client.Post ("/v1/user/orders", order);
    EXPECT_EQ (statusOf (refused), 422);
    EXPECT_EQ (jsonOf (refused)["message"].toString(), "The demo store takes no more orders.");

    // What it wrote reads back.
    store.restart();
    ASSERT_TRUE (store.waitUntilListening());
    // The restarted store reads back the state written before: counts of one account and one
    // order.
    EXPECT_TRUE (waitUntil ([&] { return store.getOutputLines().contains (stateLine + " (1 accounts, 1 orders)"); }))
        << store.getOutputLines().joinIntoString ("\n");
}

TEST (DemoStoreState, AStateThatCannotBeTakenStartsAfreshAndIsKeptAsideWithoutFollowingALink)
{
    // Where the test puts the state before the store starts.
    enum class Place
    {
        file,               ///< the bytes are the state file
        fifo,               ///< a named pipe lies at the state path
        linkAtState,        ///< the state path is a link to a file holding the bytes
        linkAtTemporary     ///< the bytes are the state file; a dangling link lies where its new bytes are written first
    };

    // What the store must report: read, unparsable, or not a regular file.
    enum class Outcome
    {
        restored,
        doesNotParse,
        notAFile
    };

    struct Saved
    {
        const char* what;
        std::string bytes;
        Outcome outcome;
        Place place = Place::file;
    };

    // A valid state with no accounts or orders, next order number 5001.
    const std::string empty = R"({"version": 1, "accounts": {"list": [], "tokens": []}, "orders": {"list": [], "next_id": 5001}})";
    // Builds a valid state around the given orders object.
    const auto withOrders = [] (const std::string& orders)
    {
        return R"({"version": 1, "accounts": {"list": [], "tokens": []}, "orders": )" + orders + "}";
    };
    // One pending order with the given id, total and creation time, next number 5002.
    const auto withOrder = [&] (const std::string& id, const std::string& totalCents, const std::string& createdAt)
    {
        return withOrders (R"({"list": [{"id": ")" + id + R"(", "email": "x", "asset_id": "1", "asset_name": "A", "secret": "s",
                           "total_cents": )" + totalCents + R"(, "status": "pending", "created_at": )" + createdAt + R"(}], "next_id": 5002})");
    };

    // Every "does not parse" row must be set aside byte for byte; the last rows must be read.
    const Saved cases[] = {
        { "cut short", empty.substr (0, empty.size() / 2), Outcome::doesNotParse },
        { "not UTF-8", "{\"version\": 1, \"x\": \"\xff\xfe\"}", Outcome::doesNotParse },
        { "a list", "[]", Outcome::doesNotParse },
        { "another version", R"({"version": 2, "accounts": {"list": [], "tokens": []}, "orders": {"list": [], "next_id": 5001}})", Outcome::doesNotParse },
        { "a token of no account",
          R"({"version": 1, "accounts": {"list": [], "tokens": [{"token": "abc", "email": "x@zentrova.example"}]}, "orders": {"list": [], "next_id": 5001}})",
          Outcome::doesNotParse },
        { "an order of an unknown status",
          R"({"version": 1, "accounts": {"list": [], "tokens": []}, "orders": {"list": [{"id": "5001", "email": "x", "asset_id": "1",
              "asset_name": "A", "secret": "s", "total_cents": 1, "status": "lost", "created_at": 1}], "next_id": 5002}})",
          Outcome::doesNotParse },
        // Deep enough to overflow the stack of a recursive reader without a depth limit.
        { "nested a hundred thousand deep", std::string (100000, '['), Outcome::doesNotParse },
        { "a next order number beyond 64 bits", withOrders (R"({"list": [], "next_id": 12345678901234567890})"), Outcome::doesNotParse },
        { "no order number left for another order", withOrders (R"({"list": [], "next_id": 2147483647})"), Outcome::doesNotParse },
        { "a total beyond 32 bits", withOrder ("5001", "4294967796", "1"), Outcome::doesNotParse },
        { "a negative total", withOrder ("5001", "-1", "1"), Outcome::doesNotParse },
        { "a creation time at the end of time", withOrder ("5001", "1", "9223372036854775807"), Outcome::doesNotParse },
        { "an order number that is no number", withOrder ("x5001", "1", "1"), Outcome::doesNotParse },
        { "an order number beyond 32 bits", withOrder ("4294972297", "1", "1"), Outcome::doesNotParse },
        { "the lowest negative order number", withOrder ("-2147483648", "1", "1"), Outcome::doesNotParse },
        { "a named pipe", {}, Outcome::notAFile, Place::fifo },
        { "a link to a state elsewhere", empty, Outcome::notAFile, Place::linkAtState },
        { "a link where the new state is written first", empty, Outcome::restored, Place::linkAtTemporary },
        { "an empty state", empty, Outcome::restored },
        { "an order", withOrder ("5001", "500", "1700000000"), Outcome::restored },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        // Fresh folders for each row, so nothing set aside by an earlier row is in the way.
        const auto folder = zentrova::test::makeTempFolder ("unreadable");
        const auto stateFile = folder.getChildFile ("state.json");
        const auto elsewhere = zentrova::test::makeTempFolder ("elsewhere").getChildFile ("state.json");

        switch (row.place)
        {
            case Place::file:
                ASSERT_TRUE (stateFile.replaceWithData (row.bytes.data(), row.bytes.size()));
                break;
            case Place::fifo:
                // A named pipe: reading it would wait for a writer.
                ASSERT_EQ (::mkfifo (stateFile.getFullPathName().toRawUTF8(), 0600), 0);
                break;
            case Place::linkAtState:
                ASSERT_TRUE (elsewhere.replaceWithData (row.bytes.data(), row.bytes.size()));
                // createSymbolicLink makes stateFile a link pointing at elsewhere; true replaces
                // anything already there.
                ASSERT_TRUE (elsewhere.createSymbolicLink (stateFile, true));
                break;
            case Place::linkAtTemporary:
                ASSERT_TRUE (stateFile.replaceWithData (row.bytes.data(), row.bytes.size()));
                // A link at state.json.tmp pointing at elsewhere, which does not exist.
                ASSERT_TRUE (elsewhere.createSymbolicLink (stateFile.getSiblingFile ("state.json.tmp"), true));
                break;
        }

        DemoStoreProcess store ({ "--state", stateFile.getFullPathName() });
        ASSERT_TRUE (store.waitUntilListening());
        const auto stateLine = "[demo store] state: " + stateFile.getFullPathName();
        // An exact match of a whole line: the state line followed by the given ending.
        const auto said = [&] (const juce::String& end) { return store.getOutputLines().contains (stateLine + end); };
        const auto aside = stateFile.getSiblingFile ("state.json.unreadable");
        // Waits for any state line first, so the checks below do not run before the store reports.
        ASSERT_TRUE (waitUntil ([&] { return store.getOutputLines().joinIntoString ("\n").contains (stateLine); }))
            << store.getOutputLines().joinIntoString ("\n");
        EXPECT_EQ (said (" does not parse; starting afresh (the file is kept as state.json.unreadable)"), row.outcome == Outcome::doesNotParse)
            << store.getOutputLines().joinIntoString ("\n");
        EXPECT_EQ (said (" is not a regular file; starting afresh (it is kept as state.json.unreadable)"), row.outcome == Outcome::notAFile)
            << store.getOutputLines().joinIntoString ("\n");

        // Something lies at state.json.unreadable exactly when the state was not read.
        EXPECT_EQ (fileTypeOf (aside) != 0, row.outcome != Outcome::restored);

        if (row.outcome == Outcome::doesNotParse)
        {
            juce::MemoryBlock keptBytes;
            ASSERT_TRUE (aside.loadFileAsData (keptBytes));
            // The set-aside file holds the original bytes unchanged.
            EXPECT_EQ (std::string (static_cast<const char*> (keptBytes.getData()), keptBytes.getSize()), row.bytes);
        }

        if (row.place == Place::fifo)
        {
            // The pipe is set aside as a pipe.
            EXPECT_EQ (fileTypeOf (aside), (mode_t) S_IFIFO);
        }

        if (row.place == Place::linkAtState)
        {
            // The link is set aside as a link, still pointing at elsewhere.
            EXPECT_EQ (aside.getLinkedTarget(), elsewhere);
        }

        // The demo account is there either way, and what it changes is written anew, owner-only,
        // in a file of its own and nowhere else.
        EXPECT_TRUE (signInToken (store, demoEmail, demoPassword).isNotEmpty());
        // The written state is a regular file, owner-only, with the one token just made.
        EXPECT_EQ (fileTypeOf (stateFile), (mode_t) S_IFREG);
        EXPECT_EQ (modeOf (stateFile), 0600u);
        EXPECT_TRUE (juce::JSON::parse (stateFile.loadFileAsString())["accounts"]["tokens"].size() == 1);
        // elsewhere exists only where the test made it: a write through the dangling temporary
        // link would have created it.
        EXPECT_EQ (elsewhere.existsAsFile(), row.place == Place::linkAtState);

        if (row.place == Place::linkAtState)
        {
            // The file the state path linked to is untouched.
            EXPECT_EQ (elsewhere.loadFileAsString().toStdString(), row.bytes);
        }
    }
}

// Found unreadable at one start after another, what lies at the state path each time is kept beside
// what was set aside before, which keeps what it held; a name already taken, even by a link to a
// file elsewhere, is passed over and left as it is.
TEST (DemoStoreState, AStateFoundUnreadableAgainIsKeptBesideEveryEarlierOne)
{
    const auto stateFile = zentrova::test::makeTempFolder ("unreadable-again").getChildFile ("state.json");
    const auto elsewhere = zentrova::test::makeTempFolder ("elsewhere").getChildFile ("state.json");
    const std::string elsewhereBytes = "held elsewhere";
    // A file outside the state's folder that the link in the last row points to.
    ASSERT_TRUE (elsewhere.replaceWithData (elsewhereBytes.data(), elsewhereBytes.size()));

    const struct
    {
        const char* what;
        std::string bytes;      ///< empty: a named pipe lies at the state path
        const char* linkedAt;   ///< a name taken by a link to the file elsewhere before the start
        const char* keptAs;
    } cases[] = {
        { "cut short", R"({"version": 1, "acc)", nullptr, "state.json.unreadable" },
        { "a named pipe", {}, nullptr, "state.json.unreadable-2" },
        { "a list", "[]", "state.json.unreadable-3", "state.json.unreadable-4" },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& row = cases[i];
        SCOPED_TRACE (row.what);
        // deleteFile also succeeds when nothing is there, as on the first round; later rounds
        // remove the fresh state the previous store wrote.
        ASSERT_TRUE (stateFile.deleteFile());

        // Empty bytes mean a named pipe at the state path.
        const auto placed = row.bytes.empty() ? ::mkfifo (stateFile.getFullPathName().toRawUTF8(), 0600) == 0
                                              : stateFile.replaceWithData (row.bytes.data(), row.bytes.size());
        ASSERT_TRUE (placed);

        if (row.linkedAt != nullptr)
        {
            // false: the name must not be replaced, as it is free before this start.
            ASSERT_TRUE (elsewhere.createSymbolicLink (stateFile.getSiblingFile (row.linkedAt), false));
        }

        DemoStoreProcess store ({ "--state", stateFile.getFullPathName() });
        ASSERT_TRUE (store.waitUntilListening());
        const auto stateLine = "[demo store] state: " + stateFile.getFullPathName();
        ASSERT_TRUE (waitUntil ([&] { return store.getOutputLines().joinIntoString ("\n").contains (stateLine); }))
            << store.getOutputLines().joinIntoString ("\n");
        EXPECT_TRUE (store.getOutputLines().joinIntoString ("\n").contains (juce::String ("kept as ") + row.keptAs + ")"))
            << store.getOutputLines().joinIntoString ("\n");

        // Every file set aside so far is checked again each round, to see later starts left it as
        // it was.
        for (size_t j = 0; j <= i; ++j)
        {
            // Only a regular file is read: a pipe would have the test wait for a writer.
            const auto kept = stateFile.getSiblingFile (cases[j].keptAs);
            const auto type = cases[j].bytes.empty() ? (mode_t) S_IFIFO : (mode_t) S_IFREG;
            ASSERT_EQ (fileTypeOf (kept), type) << cases[j].keptAs;

            if (type == S_IFREG)
            {
                EXPECT_EQ (kept.loadFileAsString().toStdString(), cases[j].bytes) << cases[j].keptAs;
            }
        }
    }

    // The link that took -3 was passed over and still points at elsewhere.
    EXPECT_EQ (stateFile.getSiblingFile ("state.json.unreadable-3").getLinkedTarget(), elsewhere);
    // Nothing was written through the link.
    EXPECT_EQ (elsewhere.loadFileAsString().toStdString(), elsewhereBytes);
}

TEST (DemoStoreState, ASecondStoreOnTheSameFileEndsBeforeTouchingItAndNamesTheFirst)
{
    const auto stateFile = zentrova::test::makeTempFolder ("shared").getChildFile ("demo-store").getChildFile ("state.json");
    const juce::StringArray arguments { "--state", stateFile.getFullPathName() };
    // The first store holds the state's lock for the whole test.
    DemoStoreProcess first (arguments);
    ASSERT_TRUE (first.waitUntilListening());
    ASSERT_TRUE (signInToken (first, demoEmail, demoPassword).isNotEmpty());
    // Signing in wrote one token to the file.
    ASSERT_EQ (tokensIn (stateFile), 1);
    // Taken before the second store starts, to prove it changed nothing in the folder.
    const auto before = snapshotOf (stateFile.getParentDirectory());

    DemoStoreProcess second (arguments);
    // The second store must end by itself, not serve the same state.
    ASSERT_TRUE (second.waitUntilEnded()) << "a second store serves the same state";
    EXPECT_EQ (second.getExitCode(), stateKeptElsewhereExitCode);
    // Its only output is the line naming the first store's origin.
    EXPECT_EQ (second.getOutputLines().joinIntoString ("\n"),
               "[demo store] state: " + stateFile.getFullPathName() + " is kept by another demo store at "
                   + first.getOrigin() + "; ending without touching it");
    EXPECT_EQ (snapshotOf (stateFile.getParentDirectory()), before);

    // The first store goes on keeping the file.
    EXPECT_TRUE (signInToken (first, demoEmail, demoPassword).isNotEmpty());
    // The first store still writes: a second sign-in makes two tokens.
    EXPECT_EQ (tokensIn (stateFile), 2);
}

TEST (DemoStoreState, OnlyAStoresOwnOriginIsNamedAsTheHolderOfTheLock)
{
    struct Holder
    {
        const char* what;
        std::string lockText;
        const char* named;
    };

    const Holder cases[] = {
        { "a store's origin", "http://127.0.0.1:4321", " at http://127.0.0.1:4321" },
        { "nothing yet", "", "" },
        { "another host", "http://example.com:4321", "" },
        { "a path after the port", "http://127.0.0.1:4321/x", "" },
        { "a second line", "http://127.0.0.1:4321\n[demo store] port 1", "" },
        { "a port of six digits", "http://127.0.0.1:123456", "" },
        { "not UTF-8", "http://127.0.0.1:\xff\xfe", "" },
        { "too long to be an origin", "http://127.0.0.1:" + std::string (100, '1'), "" },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        const auto stateFile = zentrova::test::makeTempFolder ("held").getChildFile ("state.json");
        const auto lockFile = stateFile.getSiblingFile ("state.json.lock");
        // O_CLOEXEC keeps the store's process from inheriting this descriptor, which would share
        // the lock held on it.
        const int held = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ (::write (held, row.lockText.data(), row.lockText.size()), (ssize_t) row.lockText.size());
        // Locked without waiting before the store starts, so the store finds the lock held by
        // another.
        ASSERT_EQ (::flock (held, LOCK_EX | LOCK_NB), 0);

        DemoStoreProcess store ({ "--state", stateFile.getFullPathName() });
        EXPECT_TRUE (store.waitUntilEnded());
        EXPECT_EQ (store.getExitCode(), stateKeptElsewhereExitCode);
        EXPECT_EQ (store.getOutputLines().joinIntoString ("\n"), "[demo store] state: " + stateFile.getFullPathName()
                                                                   + " is kept by another demo store" + row.named
                                                                   + "; ending without touching it");
        ::close (held);
    }
}

TEST (DemoStoreState, ALockThatIsNoPlainFileEndsTheStoreWithoutWritingThroughIt)
{
    struct Placed
    {
        const char* what;
        std::function<bool (const juce::File& lock, const juce::File& elsewhere)> place;
    };

    // Each row puts something other than a plain file at state.json.lock.
    const Placed cases[] = {
        { "a link to a file elsewhere", [] (const juce::File& lock, const juce::File& elsewhere)
          { return elsewhere.replaceWithText ("theirs") && ::symlink (elsewhere.getFullPathName().toRawUTF8(), lock.getFullPathName().toRawUTF8()) == 0; } },
        { "a link to nothing", [] (const juce::File& lock, const juce::File& elsewhere)
          { return ::symlink (elsewhere.getFullPathName().toRawUTF8(), lock.getFullPathName().toRawUTF8()) == 0; } },
        { "a pipe", [] (const juce::File& lock, const juce::File&) { return ::mkfifo (lock.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "a folder", [] (const juce::File& lock, const juce::File&) { return lock.createDirectory().wasOk(); } },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        const auto folder = zentrova::test::makeTempFolder ("placed");
        const auto stateFile = folder.getChildFile ("state.json");
        const auto elsewhere = folder.getChildFile ("elsewhere");
        // The lock path is the state file's sibling state.json.lock.
        ASSERT_TRUE (row.place (stateFile.getSiblingFile ("state.json.lock"), elsewhere));
        // elsewhere's text before the start, or empty when it does not exist.
        const auto elsewhereBefore = elsewhere.existsAsFile() ? elsewhere.loadFileAsString() : juce::String();

        DemoStoreProcess store ({ "--state", stateFile.getFullPathName() });
        ASSERT_TRUE (store.waitUntilEnded());
        // An unusable lock ends the store with the failure status, not the one for a lock held
        // elsewhere.
        EXPECT_EQ (store.getExitCode(), failedExitCode);
        const auto said = store.getOutputLines().joinIntoString ("\n");
        EXPECT_TRUE (said.startsWith ("[demo store] state: the state's lock ")) << said;
        EXPECT_TRUE (said.endsWith ("; ending without touching " + stateFile.getFullPathName())) << said;
        // The state file is never created.
        EXPECT_FALSE (stateFile.exists());
        // elsewhere's text is unchanged, and a missing elsewhere was not created through the link.
        EXPECT_EQ (elsewhere.existsAsFile() ? elsewhere.loadFileAsString() : juce::String(), elsewhereBefore);
    }
}
