/*
 * Drives DetailView pages against the fake store server of StoreTest, checking which requests a
 * page sends, what it shows from the replies, how it lays out its header, tags and sections, and
 * how it reports clicks. DetailViewTest builds the User and WishlistManager that every page takes,
 * and keeps each page it opens in an OwnedArray that is cleared before StoreTest::TearDown runs.
 * DetailVideoTest adds an on-screen window holding one page whose asset has a picture and a video,
 * so the slider plays the video in a real web view. Most tests open a page, wait with waitUntil
 * for an asynchronous reply, then inspect the page's child components.
 */
#include "catalogue/User.h"
#include "catalogue/WishlistManager.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/StoreTestSupport.h"
#include "ui/BadgeManager.h"
#include "ui/SearchTarget.h"
#include "views/DetailView.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::AssetRecipe;
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

// Every page from open() gets this size; the layout test's expected bounds are worked out for it,
// e.g. the buy button ending at x 900 with the viewport 950 wide.
constexpr int pageWidth = 1000;
constexpr int pageHeight = 800;

// Keeps each plugin a page reports through PluginSelector::Listener, in order, so a test can check
// which asset a related tile selected.
struct SelectionRecorder : public PluginSelector::Listener
{
    void pluginSelected (std::shared_ptr<Plugin> plugin) override { selected.add (plugin); }
    juce::Array<std::shared_ptr<Plugin>> selected;
};

class DetailViewTest : public zentrova::test::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // The catalogue is a member of the base fixture, not memory to free, so the shared_ptr
        // gets an empty deleter; pages may share it but must not outlive the fixture.
        plugins = std::shared_ptr<PluginManager> (&catalogue, [] (PluginManager*) {});
        user = std::make_shared<User> (plugins, std::make_unique<zentrova::test::FakeKeyring>());
        // Each test gets its own WishlistManager backed by a file in a temporary folder; the
        // header test reads this file back to see that a heart click wrote it.
        wishlist = std::make_shared<WishlistManager> (zentrova::test::makeTempFolder ("wishlist").getChildFile ("wishlist.data"));
    }

    void TearDown() override
    {
        // Pages hold references to objects of the fixture and its base, so they are destroyed
        // first, before StoreTest::TearDown runs.
        pages.clear();
        StoreTest::TearDown();
    }

    // The routes the page asks for an asset's ratings and related assets, e.g. ratingsPath ("a1")
    // is "/v1/assets/a1/ratings".
    static std::string ratingsPath (const juce::String& id) { return ("/v1/assets/" + id + "/ratings").toStdString(); }
    static std::string relatedPath (const juce::String& id) { return ("/v1/assets/" + id + "/related").toStdString(); }

    /** A rating written the given number of seconds ago, as the store sends it. */
    static std::string ratingJson (const char* name, const char* text, juce::int64 ageSeconds)
    {
        // Seconds since the epoch, minus the age: an age of 3600 gives a timestamp one hour old,
        // which the page shows as "1 hr ago". The JSON is joined as plain text, so name and text
        // must hold no quotes or backslashes.
        const auto createdAt = juce::Time::currentTimeMillis() / 1000 - ageSeconds;
        return R"({"user_first_name": ")" + std::string (name) + R"(", "description": ")" + text
               + R"(", "created_at": )" + std::to_string (createdAt) + "}";
    }

    // Opens a new page on each call, even for an asset that already has one; the OwnedArray owns
    // it, so the returned reference stays valid until TearDown.
    DetailView& open (const std::shared_ptr<Plugin>& asset)
    {
        // The page takes the shared catalogue, the base's applications and orders, the user, the
        // wishlist and this fixture's BadgeManager.
        auto* page = pages.add (new DetailView (asset, plugins, *applications, user, wishlist, badges, orders));
        page->setSize (pageWidth, pageHeight);
        return *page;
    }

    std::shared_ptr<PluginManager> plugins;
    std::shared_ptr<User> user;
    std::shared_ptr<WishlistManager> wishlist;
    BadgeManager badges;
    juce::OwnedArray<DetailView> pages;
};

/** The page of an asset with pictures and a video, in a window on the screen, as the main
    component shows it; the video slide plays in a real web view. */
class DetailVideoTest : public DetailViewTest
{
protected:
    // Runs once for the whole suite, before any of its windows goes on the desktop.
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        DetailViewTest::SetUp();
        // The window covers the page size and goes on the desktop, so the video's web view has a
        // real peer to show in.
        window.setBounds (0, 0, pageWidth, pageHeight);
        window.addToDesktop (0);
        window.setVisible (true);

        const auto png = zentrova::test::makePng (320, 180, juce::Colours::teal);
        // The PNG's bytes are copied into a string and served as the picture the asset JSON links
        // to.
        server.on ("GET", "/shots/1.png", FakeReply::text (std::string (static_cast<const char*> (png.getData()), png.getSize()), "image/png"));
        auto json = zentrova::test::makeAssetJson ({ "v1" }, server.url());
        // One picture on the fake server and one video id; the slider is then expected to hold
        // three thumbnails.
        json.getDynamicObject()->setProperty ("images", juce::Array<juce::var> { juce::String (server.url()) + "/shots/1.png" });
        json.getDynamicObject()->setProperty ("videos", juce::Array<juce::var> { "clip-1" });
        // getOrCreatePlugin returns a pair whose first member is the plugin entry, filled here
        // from the JSON.
        auto asset = catalogue.getOrCreatePlugin ("v1").first;
        asset->parse (json);

        page = &open (asset);
        // The page is added to the on-screen window, as opening an asset in the main component
        // would do.
        window.addAndMakeVisible (*page);
    }

    void TearDown() override
    {
        // The page leaves the window before the window leaves the desktop; the page itself is
        // destroyed later, with the other pages.
        window.removeAllChildren();
        window.removeFromDesktop();
        DetailViewTest::TearDown();
    }

    /** Plays the video and waits until its page has been taken in. */
    BrowserView& playVideo()
    {
        auto& slider = page->getSlider();
        // Thumbnail 1 is this asset's video slide; selecting it makes the slider create its video
        // view.
        slider.select (slider.getThumbnails()[1]);
        auto* video = slider.getVideoView();
        EXPECT_NE (video, nullptr);
        // Waits, at most webWaitMs, until the web view has left its loading state, whatever the
        // outcome.
        EXPECT_TRUE (waitUntil ([&] { return video->getState() != BrowserView::loading; }, webWaitMs));
        return *video;
    }

    /** Starts an order of the given total and waits until the store has answered it. */
    void startOrder (const char* total)
    {
        // The store's answer to the order: a pending order of the given total for asset v1, with
        // status 201.
        server.on ("POST", ordersRoute, FakeReply::json (R"({"id": "ord_1", "status": "pending", "total_amount": ")" + std::string (total) + R"(", "assets": [{"id": "v1"}]})", 201));
        ASSERT_TRUE (orders.createOrder (page->getPlugin()));
        // createOrder only sends the request; the order counts as answered once it carries the id
        // from the reply.
        ASSERT_TRUE (waitUntil ([&] { return orders.getOrder() != nullptr && orders.getOrder()->getId().isNotEmpty(); }));
    }

    juce::Component window;
    DetailView* page = nullptr;
};

// The labels of the detail rows in page order, so a test can compare the whole list joined with
// "|".
juce::StringArray labelsOf (const DetailView& page)
{
    juce::StringArray labels;
    for (const auto* row : page.getDetailRows())
        labels.add (row->getLabel());
    return labels;
}

// Returns "<missing>" when no row has the label, so a check against "" fails rather than passes
// when the row is absent.
juce::String valueOf (const DetailView& page, const juce::String& label)
{
    for (const auto* row : page.getDetailRows())
        if (row->getLabel() == label)
            return row->getValue();
    return "<missing>";
}
}

TEST_F (DetailViewTest, ShowsTheAssetAndAsksForItsRatingsAndRelatedAssets)
{
    AssetRecipe recipe { "a1" };
    recipe.tags = { "glitch", "neon" };
    const auto asset = addAsset (recipe);
    auto& page = open (asset);

    // Both requests go out as soon as the page is opened; the loop below checks them in any order.
    ASSERT_TRUE (waitUntil ([&] { return server.requests().size() >= 2 && ! page.isLoadingRatings(); }));
    juce::StringArray paths;
    for (const auto& request : server.requests())
    {
        paths.add (request.path);
        if (request.path == ratingsPath ("a1"))
        {
            // The ratings request must carry the logged-in user's token as a bearer token.
            EXPECT_EQ (request.header ("authorization"), std::string ("Bearer ") + token);
        }
        if (request.path == relatedPath ("a1"))
        {
            // The page asks for three related assets at most.
            EXPECT_EQ (request.queryValue ("page[size]"), "3");
        }
    }
    EXPECT_TRUE (paths.contains (ratingsPath ("a1")));
    EXPECT_TRUE (paths.contains (relatedPath ("a1")));

    EXPECT_EQ (page.getTitleLabel().getText(), asset->getName());
    // "Mira Volt" is the author AssetRecipe gives when none is set, as the header test's default
    // also shows.
    EXPECT_EQ (page.getCreatorLink().getText(), "Mira Volt");
    // The labels must match exactly and in this order, spellings included.
    EXPECT_EQ (labelsOf (page).joinIntoString ("|"),
               "Developer|Type|Parameters|Version|Release date|Last update|Available For|Minumum version|Size|Tags");
    ASSERT_EQ (page.getTagLinks().size(), 2);
    EXPECT_EQ (page.getTagLinks()[1]->getText(), "neon");

    juce::StringArray headings;
    for (const auto* section : page.getSections())
        if (section->isVisible())
            headings.add (section->getTitle());
    // getSections index 2 is the related section, which stays hidden here, so only three headings
    // count.
    EXPECT_EQ (headings.joinIntoString ("|"), "Description|Details|Comments");
}

TEST_F (DetailViewTest, AnAssetWithoutBundlesShowsEmptyVersionsAndNoSize)
{
    AssetRecipe recipe { "bare" };
    recipe.versions = {};
    auto& page = open (addAsset (recipe));

    // A row with an empty value still exists; valueOf would give "<missing>" otherwise.
    EXPECT_EQ (valueOf (page, "Version"), "");
    EXPECT_EQ (valueOf (page, "Last update"), "");
    // With no bundles there is no size to sum, and the page shows "-" for it.
    EXPECT_EQ (valueOf (page, "Size"), "-");
}

// Ratings only become comments when the reply's status is exactly 200; 201 is a success too but
// still yields none.
TEST_F (DetailViewTest, RatingsBecomeCommentsOnlyWithStatus200)
{
    // Ana's rating is 3 days old, Bo's 1 hour old; the comments keep this order.
    const auto body = R"({"data": [)" + ratingJson ("Ana", "Great look", 3 * 86400) + ","
                      + ratingJson ("Bo", "Too dark", 3600) + "]}";

    struct Case { int status; int comments; };
    const Case cases[] = { { 200, 2 }, { 201, 0 }, { 500, 0 } };

    for (const auto& c : cases)
    {
        // Each case registers its own status for the same route and opens a new page for r1.
        server.on ("GET", ratingsPath ("r1"), FakeReply::json (body, c.status));
        auto& page = open (addAsset ({ "r1" }));
        ASSERT_TRUE (waitUntil ([&] { return ! page.isLoadingRatings(); }));
        ASSERT_EQ (page.getComments().size(), c.comments) << c.status;

        if (c.comments > 0)
        {
            EXPECT_EQ (page.getComments()[0]->getRating().userFirstName, "Ana");
            // 3 * 86400 seconds gives "3 days ago"; 3600 seconds gives "1 hr ago".
            EXPECT_EQ (page.getComments()[0]->getAgeText(), "3 days ago");
            EXPECT_EQ (page.getComments()[1]->getAgeText(), "1 hr ago");
            EXPECT_EQ (page.getComments()[1]->getEditor().getText(), "Too dark");
            // The comments are stacked: the second starts below the bottom of the first.
            EXPECT_GT (page.getComments()[1]->getY(), page.getComments()[0]->getBottom());
        }
    }
}

TEST_F (DetailViewTest, CommentsDatedFarAwayTellASensibleAge)
{
    // Both timestamps lie near the int64 limit of about 9.22e18, so any conversion to milliseconds
    // would not fit; only the texts shown are checked.
    server.on ("GET", ratingsPath ("far"), FakeReply::json (R"({"data": [
        {"user_first_name": "Ana", "description": "Old", "created_at": -9000000000000000000},
        {"user_first_name": "Bo", "description": "New", "created_at": 9000000000000000000}]})"));
    auto& page = open (addAsset ({ "far" }));
    ASSERT_TRUE (waitUntil ([&] { return ! page.isLoadingRatings(); }));
    ASSERT_EQ (page.getComments().size(), 2);

    EXPECT_TRUE (page.getComments()[0]->getAgeText().endsWith (" years ago")) << page.getComments()[0]->getAgeText();
    // A date in the future is shown as less than a second old, never as a negative age.
    EXPECT_EQ (page.getComments()[1]->getAgeText(), "< 1 sec ago");

    // Drawn whole, as the comments paint their ages.
    page.setSize (pageWidth, page.getContent().getHeight());
    EXPECT_GT (zentrova::test::countNonBackgroundPixels (zentrova::test::render (page)), 0);
}

TEST_F (DetailViewTest, NoConnectionLeavesTheCommentsEmpty)
{
    // Points the API at a loopback port nothing listens on, so every request fails to connect;
    // reloadFromEnvironment makes ServiceConfig read the new value.
    setenv ("ZENTROVA_API_URL", ("http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort())).c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    auto& page = open (addAsset ({ "off" }));

    // Loading must still end when the connection fails, leaving no comments.
    ASSERT_TRUE (waitUntil ([&] { return ! page.isLoadingRatings(); }));
    EXPECT_TRUE (page.getComments().isEmpty());
}

TEST_F (DetailViewTest, TheCommentFormIsOnlyForAnOwnedAssetWithoutReview)
{
    const auto notOwned = addAsset ({ "n1" });
    // An asset not owned gets no rating form at all, not merely a hidden one.
    EXPECT_EQ (open (notOwned).getRatingView(), nullptr);

    const auto owned = addAsset ({ "o1" });
    owned->setOwned (true);
    auto& page = open (owned);
    ASSERT_NE (page.getRatingView(), nullptr);
    EXPECT_TRUE (page.getRatingView()->isVisible());

    // Bought while its page is open: the form appears.
    auto& later = open (notOwned);
    // Checked right after setOwned with no wait: the open page reacts to the ownership change at
    // once.
    notOwned->setOwned (true);
    EXPECT_NE (later.getRatingView(), nullptr);
}

TEST_F (DetailViewTest, BackAndRelatedTilesReportToTheShell)
{
    const auto other = addAsset ({ "rel-1" });
    // The first related id is not in the catalogue; the page is expected to skip it and put rel-1
    // in the first tile, leaving the second tile without a plugin.
    server.on ("GET", relatedPath ("main"), FakeReply::json (R"({"data": [{"id": "missing"}, {"id": "rel-1"}]})"));
    auto& page = open (addAsset ({ "main" }));
    SelectionRecorder recorder;
    page.addListener (&recorder);
    int backs = 0;
    page.onBack = [&] { ++backs; };

    ASSERT_TRUE (waitUntil ([&] { return page.hasRelatedAssets(); }));
    // Index 2 of getSections is the related section, shown once related assets arrived.
    EXPECT_TRUE (page.getSections()[2]->isVisible());
    EXPECT_EQ (page.getRelatedTiles()[0]->getPlugin(), other);
    EXPECT_EQ (page.getRelatedTiles()[1]->getPlugin(), nullptr);

    page.getRelatedTiles()[0]->triggerClick();
    page.getBackButton().triggerClick();
    // The tile click reaches the listener and the back click reaches onBack; the wait allows
    // either to be delivered asynchronously.
    ASSERT_TRUE (waitUntil ([&] { return backs == 1 && recorder.selected.size() == 1; }));
    EXPECT_EQ (recorder.selected[0], other);
    // The listener is removed before the recorder goes out of scope.
    page.removeListener (&recorder);
}

TEST_F (DetailViewTest, EachPageKeepsItsOwnRelatedListWhenAnotherOpensFirst)
{
    addAsset ({ "from-A" });
    addAsset ({ "from-B" });
    auto slow = FakeReply::json (R"({"data": [{"id": "from-A"}]})");
    // A's related reply is held on the server until releaseStalls, so B's reply can arrive first.
    slow.stallAfter = 4;
    server.on ("GET", relatedPath ("A"), slow);
    server.on ("GET", relatedPath ("B"), FakeReply::json (R"({"data": [{"id": "from-B"}]})"));

    auto& first = open (addAsset ({ "A" }));
    // Waits until A's request is the one held before B's page opens.
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    server.on ("GET", relatedPath ("A"), FakeReply::json (R"({"data": [{"id": "from-A"}]})"));
    auto& second = open (addAsset ({ "B" }));
    server.releaseStalls();

    // Each page must show the list from its own reply, whichever reply arrives first.
    ASSERT_TRUE (waitUntil ([&] { return first.hasRelatedAssets() && second.hasRelatedAssets(); }));
    EXPECT_EQ (first.getRelatedTiles()[0]->getPlugin()->getId(), "from-A");
    EXPECT_EQ (second.getRelatedTiles()[0]->getPlugin()->getId(), "from-B");
}

// Saves pictures for looking at, not for checks; the only waits make sure the comment is there
// before rendering.
TEST_F (DetailViewTest, GalleryPictures)
{
    server.on ("GET", ratingsPath ("g1"), FakeReply::json ("{\"data\": [" + ratingJson ("Ana", "Lovely colours, works live.", 20 * 86400) + "]}"));

    AssetRecipe recipe { "g1" };
    recipe.tags = { "glitch", "neon", "retro" };
    const auto owned = addAsset (recipe);
    owned->setOwned (true);
    auto& ownedPage = open (owned);
    ASSERT_TRUE (waitUntil ([&] { return ownedPage.getComments().size() == 1; }));
    // As tall as its content, so the rating form and the comment are both in the picture.
    ownedPage.setSize (pageWidth, ownedPage.getContent().getHeight());
    zentrova::test::saveToGallery (zentrova::test::render (ownedPage), "detail-owned-with-rating-form");

    auto& notOwned = open (addAsset ({ "g2" }));
    zentrova::test::saveToGallery (zentrova::test::render (notOwned), "detail-not-owned");

    AssetRecipe bare { "g3" };
    bare.versions = {};
    auto& noBundles = open (addAsset (bare));
    zentrova::test::saveToGallery (zentrova::test::render (noBundles), "detail-no-bundles");

    // The narrowest page with a long name: the name is cut with an ellipsis before the link.
    for (const auto tryable : { true, false })
    {
        AssetRecipe longName { tryable ? "g4" : "g5" };
        longName.name = "Kaleidoscopic Neon Tunnel with Audio-Reactive Feedback Loops";
        longName.tryable = tryable;
        auto& narrow = open (addAsset (longName));
        // At the narrowest width the page allows, where the long name cannot fit whole.
        narrow.setSize (DetailView::minimumWidth, pageHeight);
        zentrova::test::saveToGallery (zentrova::test::render (narrow), tryable ? "detail-narrow-long-name-tryable"
                                                                                 : "detail-narrow-long-name");
    }
}

TEST_F (DetailViewTest, TagLinksWrapOntoNewLinesAtNarrowWidths)
{
    AssetRecipe recipe { "tags" };
    recipe.tags = { "glitch", "neon", "retro", "kaleidoscope", "feedback", "strobe", "audio reactive", "tunnel", "mirror" };
    auto& page = open (addAsset (recipe));
    // The layout the tags are expected to follow: 5 pixels between links on a line, 25 pixels from
    // one line to the next, and each line starting at x -3.
    constexpr int gap = 5, linePitch = 25, left = -3;

    int previousLines = 0;
    for (const auto width : { 1400, 1000, 600, 400 })
    {
        page.setSize (width, pageHeight);
        // No link on a line may end past the page width less its right margin.
        const auto limit = width - DetailView::rightMargin;
        const auto& links = page.getTagLinks();
        // The first tag line lies 102 pixels below the description plus 60 for each pair of detail
        // rows; with the ten rows of the first test that is 102 + 60 * 5 = 402 pixels, and an odd
        // count rounds down.
        const auto firstY = page.getDescription().getBottom() + 102 + 60 * (page.getDetailRows().size() / 2);
        ASSERT_EQ (links[0]->getPosition(), juce::Point<int> (left, firstY)) << width;

        int lines = 1;
        for (int i = 1; i < links.size(); ++i)
        {
            const auto& previous = *links[i - 1];
            const auto& link = *links[i];
            EXPECT_EQ (link.getWidth(), link.getIdealWidth());
            EXPECT_EQ (link.getHeight(), 20);

            // A link on the same line follows the previous one after the gap and must still fit
            // within the limit.
            if (link.getY() == previous.getY())
            {
                EXPECT_EQ (link.getX(), previous.getRight() + gap) << width << " " << link.getText();
                EXPECT_LE (link.getRight(), limit) << width << " " << link.getText();
            }
            else
            {
                ++lines;
                // A link on a new line starts back at the left, one pitch below, and only when it
                // would have passed the limit on the previous line.
                EXPECT_EQ (link.getPosition(), juce::Point<int> (left, previous.getY() + linePitch)) << width << " " << link.getText();
                EXPECT_GT (previous.getRight() + gap + link.getWidth(), limit) << "it would not have fitted: " << link.getText();
            }
        }

        // The widths shrink from 1400 to 400, so the number of lines may grow but never drop.
        EXPECT_GE (lines, previousLines) << width;
        previousLines = lines;
        // Index 3 of getSections, the comments, starts 50 pixels below the top of the last tag
        // line.
        EXPECT_EQ (page.getSections()[3]->getY(), links.getLast()->getY() + 50) << "the comments follow the last line";
    }

    EXPECT_GT (previousLines, 2) << "400 pixels hold few tags on a line";
}

TEST_F (DetailViewTest, RelatedAssetsOutsideTheCatalogueHideTheSection)
{
    // hasRelatedAssets stays false here, so the reply's arrival is awaited through the catalogue's
    // listener instead.
    struct RelatedAnswer : public PluginManager::Listener
    {
        void relatedAssetsLoaded (juce::StringArray) override { arrived = true; }
        bool arrived = false;
    };

    server.on ("GET", relatedPath ("lonely"), FakeReply::json (R"({"data": [{"id": "gone-1"}, {"id": "gone-2"}]})"));
    auto& page = open (addAsset ({ "lonely" }));
    RelatedAnswer answer;
    plugins->addListener (&answer);

    ASSERT_TRUE (waitUntil ([&] { return answer.arrived; }));
    // The listener is removed before it goes out of scope.
    plugins->removeListener (&answer);
    EXPECT_FALSE (page.hasRelatedAssets());
    // With none of the related ids in the catalogue, the section and every tile stay hidden.
    EXPECT_FALSE (page.getSections()[2]->isVisible());
    for (const auto* tile : page.getRelatedTiles())
        EXPECT_FALSE (tile->isVisible());
}

TEST_F (DetailVideoTest, APaidOrderClosesTheVideoAndAFreeOneKeepsIt)
{
    auto& slider = page->getSlider();
    // Picture, video and one more thumbnail for this asset.
    ASSERT_EQ (slider.getThumbnails().size(), 3);
    playVideo();

    startOrder ("0.00");
    // A total of "0.00" leaves the video playing.
    EXPECT_TRUE (slider.isVideoShown()) << "a free asset needs no payment page over the video";
    // The free order is closed so the paid one starts afresh.
    orders.closeOrder ({});

    startOrder ("19.99");
    // A paid order closes the video: its view is gone and the slider is back on the first
    // thumbnail, showing the picture.
    EXPECT_FALSE (slider.isVideoShown());
    EXPECT_EQ (slider.getVideoView(), nullptr);
    EXPECT_EQ (slider.getSelected(), slider.getThumbnails()[0]);
    EXPECT_TRUE (slider.getPicture().isVisible());
    orders.closeOrder ({});
}

TEST_F (DetailVideoTest, LeavingThePageClosesTheVideo)
{
    auto& slider = page->getSlider();
    playVideo();
    page->getViewport().setViewPosition (0, 50);
    // Lets the scroll's queued callbacks run before the video is checked.
    zentrova::test::pumpMessages();
    EXPECT_TRUE (slider.isVideoShown()) << "scrolling the page keeps the video";

    // Opening another asset takes this page out of the window.
    window.removeChildComponent (page);
    // Taking the page out of its parent closes the video at once, with no wait.
    EXPECT_FALSE (slider.isVideoShown());
    EXPECT_EQ (slider.getVideoView(), nullptr);
    EXPECT_EQ (slider.getSelected(), slider.getThumbnails()[0]);
}

TEST_F (DetailViewTest, TheHeartSitsBesideTheTryButtonOnlyWhenThereIsOneToPress)
{
    struct Case
    {
        bool tryable;
        int heartX;
    };

    // The heart is 50 wide and sits 10 pixels left of the next button: of the try button at 680
    // when there is one, 680 - 10 - 50 = 620, else of the buy button at 780, 780 - 10 - 50 = 720.
    for (const auto& c : { Case { true, 620 }, Case { false, 720 } })
    {
        AssetRecipe recipe { c.tryable ? "t1" : "t2" };
        recipe.tryable = c.tryable;
        auto& page = open (addAsset (recipe));
        EXPECT_EQ (page.getBuyButton().getBounds(), juce::Rectangle<int> (780, 42, 120, 40));
        EXPECT_EQ (page.getTryButton().getBounds(), juce::Rectangle<int> (680, 44, 80, 36));
        EXPECT_EQ (page.getHeart().getBounds(), juce::Rectangle<int> (c.heartX, 37, 50, 50)) << c.tryable;
        // The viewport starts 50 pixels in and fills the rest of the 1000 pixel width.
        EXPECT_EQ (page.getViewport().getBounds(), juce::Rectangle<int> (50, 0, 950, pageHeight));
        EXPECT_EQ (page.getSlider().getBounds(), juce::Rectangle<int> (0, 100, 900, 598));
        EXPECT_EQ (page.getSections()[0]->getBounds(), juce::Rectangle<int> (0, 718, 900, 50));
        // The content is wider than the 950 pixel viewport that holds it.
        EXPECT_EQ (page.getContent().getWidth(), 990);
    }
}

TEST_F (DetailViewTest, TheHeaderKeepsItsPartsApartAndEachTakesItsOwnClicksAtEveryWidth)
{
    /** The main component's part: searches that links start are counted, never run. */
    struct Shell : public juce::Component,
                   public SearchTarget
    {
        // Records each search a link asks for instead of running it.
        void search (const juce::String& text) override { searches.add (text); }
        juce::StringArray searches;
    };

    struct Case
    {
        const char* id;
        const char* name;
        bool tryable;
        const char* author = "Mira Volt";
        /** Shown in full at every width, the narrowest page too. */
        bool nameWhole = false;
    };

    struct Part
    {
        const char* what;
        const juce::Component* component;
    };

    constexpr auto longName = "Kaleidoscopic Neon Tunnel with Audio-Reactive Feedback Loops";
    // Guards the case texts: the long name is 60 characters, the short one 11 and the long author
    // 16.
    ASSERT_EQ (juce::String (longName).length(), 60);
    // Widths step by 20 up to 1600, and clicks land 2 pixels inside each end of the creator link.
    constexpr int widthStep = 20, widestPage = 1600, linkEndInset = 2;
    zentrova::test::ignoreXErrors();

    constexpr auto shortName = "Prism Shift", longAuthor = "Demo Visuals Lab";
    ASSERT_EQ (juce::String (shortName).length(), 11);
    ASSERT_EQ (juce::String (longAuthor).length(), 16);

    for (const auto& c : { Case { "plain", "", false }, Case { "long", longName, false }, Case { "long-try", longName, true },
                           Case { "tryable", "", true }, Case { "short-try", shortName, true, longAuthor, true } })
    {
        AssetRecipe recipe { c.id };
        recipe.name = c.name;
        recipe.tryable = c.tryable;
        recipe.author = c.author;
        auto& page = open (addAsset (recipe));
        // The inner try button is visible exactly for tryable assets.
        ASSERT_EQ (page.getTryButton().getInnerButton().isVisible(), c.tryable) << c.id;

        Shell shell;
        // The page sits in a Shell on the desktop, so clicks go through hit testing and searches
        // reach a SearchTarget that records them.
        shell.addAndMakeVisible (page);
        shell.addToDesktop (0);
        shell.setVisible (true);
        auto& heart = page.getHeart();
        auto& creator = page.getCreatorLink();

        // Every page width that the window allows puts the heart somewhere else beside the name
        // and its link; without a try button to press, the link may lie where the hidden one is.
        for (int width = DetailView::minimumWidth; width <= widestPage; width += widthStep)
        {
            shell.setSize (width, pageHeight);
            page.setSize (width, pageHeight);

            std::vector<Part> parts { { "name", &page.getTitleLabel() }, { "creator", &creator },
                                      { "heart", &heart }, { "buy", &page.getBuyButton() } };
            // The try button takes part only when visible, since a hidden one may lie under the
            // creator link.
            if (c.tryable)
                parts.push_back ({ "try", &page.getTryButton() });

            for (size_t i = 0; i < parts.size(); ++i)
                for (size_t j = i + 1; j < parts.size(); ++j)
                    EXPECT_FALSE (parts[i].component->getBounds().intersects (parts[j].component->getBounds()))
                        << c.id << " at " << width << ": " << parts[i].what << " and " << parts[j].what;

            // The creator link gives way first, down to its own minimum, and only then the name.
            const auto& name = page.getTitleLabel();
            // The name counts as cut when the label's text area is narrower than the text rounded
            // up: a 301.2 pixel text needs 302, so a 300 pixel label with a 2 pixel border each
            // side, 296 wide, cuts it.
            const auto nameCut = name.getWidth() - name.getBorderSize().getLeftAndRight()
                                 < juce::roundToInt (std::ceil (name.getFont().getStringWidthFloat (name.getText())));
            // The creator link need not reach minimumCreatorWidth when its whole text is narrower.
            const auto creatorMinimum = juce::jmin (DetailView::minimumCreatorWidth, creator.getIdealWidth());
            EXPECT_GE (creator.getWidth(), creatorMinimum) << c.id << " at " << width;
            if (nameCut)
            {
                // When the name is cut, the creator link must already be down to its minimum,
                // since the name gives way last.
                EXPECT_EQ (creator.getWidth(), creatorMinimum) << c.id << " at " << width << ": the name gives way last";
            }
            if (c.nameWhole)
            {
                EXPECT_FALSE (nameCut) << c.id << " at " << width << ": " << name.getWidth() << " beside a creator link of " << creator.getWidth();
            }

            // A heart click toggles the wishlist, so each width flips the state again and rewrites
            // the file, with no search started.
            const auto wished = wishlist->contains (c.id);
            const auto before = wishlist->getFile().loadFileAsString();
            shell.searches.clear();
            zentrova::test::clickAt (shell, shell.getLocalPoint (&heart, heart.getLocalBounds().getCentre()));
            EXPECT_NE (wishlist->contains (c.id), wished) << c.id << " at " << width;
            EXPECT_NE (wishlist->getFile().loadFileAsString(), before) << c.id << " at " << width;
            EXPECT_TRUE (shell.searches.isEmpty()) << c.id << " at " << width << ": " << shell.searches.joinIntoString (", ");

            const auto middle = creator.getHeight() / 2;
            // Clicks near the start, the middle and the end of the creator link, halfway down,
            // must each start exactly one creator search.
            for (const auto x : { linkEndInset, creator.getWidth() / 2, creator.getWidth() - linkEndInset })
            {
                shell.searches.clear();
                zentrova::test::clickAt (shell, shell.getLocalPoint (&creator, juce::Point<int> (x, middle)));
                EXPECT_EQ (shell.searches, juce::StringArray ("creator:" + juce::String (c.author))) << c.id << " at " << width << ", " << x
                                                                                  << " into the creator link";
            }
        }

        // The page leaves the Shell before the Shell is destroyed at the end of the iteration; the
        // page itself stays in pages.
        shell.removeChildComponent (&page);
    }
}
