#include "service/AppDataFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/StoreTestSupport.h"
#include "ui/Palette.h"
#include "views/NewListView.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using zentrova::test::AssetRecipe;
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;

constexpr int viewWidth = 1050;
constexpr int viewHeight = 850;

class PickRecorder : public PluginSelector::Listener
{
public:
    void pluginSelected (std::shared_ptr<Plugin> plugin) override { picked.add (plugin->getId()); }
    juce::StringArray picked;
};

class NewListViewTest : public zentrova::test::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Tweener::setCurrent (&tweener);
        server.on ("GET", "/img/thumb.png", FakeReply::text (pngBytes(), "image/png"));
    }

    void TearDown() override
    {
        view.reset();
        Tweener::setCurrent (nullptr);
        StoreTest::TearDown();
    }

    static std::string pngBytes()
    {
        const auto block = zentrova::test::makePng (64, 36, juce::Colour (0xff2060c0));
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    /** Assets a0, a1, ... with pictures and tags; the later the index, the smaller the sort value, so
        the grid shows them in index order. */
    std::vector<AssetRecipe> recipes (int count, const std::function<void (AssetRecipe&, int)>& adjust = {})
    {
        std::vector<AssetRecipe> list;

        for (int i = 0; i < count; ++i)
        {
            AssetRecipe recipe { "a" + juce::String (i) };
            recipe.sort = count - i;
            recipe.thumbnail = juce::String (server.url()) + "/img/thumb.png?i=" + juce::String (i);
            recipe.tags = { "tag" + juce::String (i % 7) };
            if (adjust)
                adjust (recipe, i);
            list.push_back (recipe);
        }

        return list;
    }

    void serveCatalogue (const std::vector<AssetRecipe>& list, int status = 200)
    {
        server.on ("GET", catalogueRoute, FakeReply::json (zentrova::test::makeCatalogueReply (list, server.url()), status));
    }

    size_t catalogueRequests() const
    {
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path == catalogueRoute ? 1 : 0;
        return count;
    }

    std::set<std::string> imageQueries() const
    {
        std::set<std::string> queries;
        for (const auto& request : server.requests())
            if (request.path == "/img/thumb.png")
                queries.insert (request.rawQuery);
        return queries;
    }

    void makeView()
    {
        view = std::make_unique<NewListView> (&searchBox, catalogue, *applications, wishlist, badges);
        view->setSize (viewWidth, viewHeight);
        view->addListener (&picks);
    }

    /** Loads the catalogue into a new view and waits until the tiles are laid out. */
    void load (const std::vector<AssetRecipe>& list)
    {
        serveCatalogue (list);
        makeView();
        const auto before = catalogueRequests();
        catalogue.fetchPlugins();
        ASSERT_TRUE (waitUntil ([&] { return ! catalogue.isLoading() && catalogueRequests() > before; }));
        settle();
    }

    /** Lets the scroll bar's notification arrive and the fades end. */
    void settle()
    {
        zentrova::test::pumpMessages();
        clockMs += 10000.0;
        tweener.update();
    }

    juce::StringArray visibleIds() const
    {
        juce::StringArray ids;
        for (auto* tile : view->getTiles())
            if (tile->isVisible() && tile->getBounds().intersects (view->getLocalBounds()))
                ids.add (tile->getPlugin()->getId());
        return ids;
    }

    /** Types into the search box; the box tells its listeners on the message loop. */
    void type (const juce::String& text)
    {
        searchBox.setText (text, true);
        zentrova::test::pumpMessages();
    }

    bool picturesShown() const
    {
        for (auto* tile : view->getTiles())
            if (tile->isVisible() && tile->getBounds().intersects (view->getLocalBounds())
                && ! tile->getThumbnail().getImage().isValid())
                return false;

        return true;
    }

    void scrollTo (double start)
    {
        auto& bar = view->getScrollBar();
        bar.setCurrentRangeStart (start, juce::dontSendNotification);
        view->layoutTiles();
    }

    double clockMs = 0.0;
    Tweener tweener { [this] { return clockMs; } };
    BadgeManager badges;
    WishlistManager wishlist { zentrova::test::makeTempFolder ("wishlist").getChildFile ("wishlist.data") };
    juce::TextEditor searchBox;
    PickRecorder picks;
    std::unique_ptr<NewListView> view;
};

TEST_F (NewListViewTest, AFailedLoadOffersTryAgainWhichFillsTheGrid)
{
    serveCatalogue ({}, 500);
    makeView();
    catalogue.fetchPlugins();
    EXPECT_EQ (view->getStatusLabel().getText(), "Loading...");
    EXPECT_FALSE (view->getRetryButton().isVisible());
    ASSERT_TRUE (waitUntil ([&] { return ! catalogue.isLoading(); }));

    EXPECT_EQ (view->getStatusLabel().getText(), "Failed to connect to server. Are you online?");
    EXPECT_TRUE (view->getStatusLabel().isVisible());
    EXPECT_TRUE (view->getRetryButton().isVisible());
    EXPECT_TRUE (view->getTiles().isEmpty());

    view->setMode (NewListView::wishlist);
    EXPECT_EQ (view->getStatusLabel().getText(), "Nothing on your Wishlist. Browse plugins to add them here.");
    EXPECT_TRUE (view->getRetryButton().isVisible());
    view->setMode (NewListView::browse);

    serveCatalogue (recipes (4));
    view->getRetryButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return catalogueRequests() == 2 && ! catalogue.isLoading(); }));
    settle();

    EXPECT_FALSE (view->getStatusLabel().isVisible());
    EXPECT_FALSE (view->getRetryButton().isVisible());
    EXPECT_EQ (view->getTiles().size(), NewListView::poolSize);
    EXPECT_EQ (visibleIds(), juce::StringArray ({ "a0", "a1", "a2", "a3" }));
    EXPECT_FALSE (view->getScrollBar().isVisible());
}

TEST_F (NewListViewTest, ALoadWithoutDescribedAssetsKeepsLoading)
{
    load (recipes (3, [] (AssetRecipe& recipe, int) { recipe.description = {}; }));

    EXPECT_TRUE (view->getShownPlugins().isEmpty());
    EXPECT_TRUE (view->getStatusLabel().isVisible());
    EXPECT_EQ (view->getStatusLabel().getText(), "Loading...");
    EXPECT_FALSE (view->getRetryButton().isVisible());
}

TEST_F (NewListViewTest, ModesShowTheirAssetsAndTheWishlistFollowsAtOnce)
{
    load (recipes (9, [] (AssetRecipe& recipe, int i)
    {
        recipe.category = i % 3 == 0 ? "playground" : "effects";
        if (i == 8)
            recipe.description = {};
    }));

    EXPECT_EQ (view->getShownPlugins().size(), 8);   // the one without a description is left out

    view->setMode (NewListView::playground);
    EXPECT_EQ (visibleIds(), juce::StringArray ({ "a0", "a3", "a6" }));

    view->setMode (NewListView::wishlist);
    EXPECT_TRUE (visibleIds().isEmpty());
    EXPECT_TRUE (view->getStatusLabel().isVisible());
    EXPECT_EQ (view->getStatusLabel().getText(), "Nothing on your Wishlist. Browse plugins to add them here.");

    wishlist.add ("a4");
    wishlist.add ("a1");
    EXPECT_EQ (visibleIds(), juce::StringArray ({ "a1", "a4" }));
    EXPECT_FALSE (view->getStatusLabel().isVisible());

    view->setMode (NewListView::browse);
    wishlist.remove ("a1");
    EXPECT_EQ (view->getShownPlugins().size(), 8);
}

TEST_F (NewListViewTest, SearchFiltersThroughTheBoxAndSuggestsTagsWhenNothingIsFound)
{
    load (recipes (12, [] (AssetRecipe& recipe, int i) { recipe.type = i < 2 ? "plugin_effect" : "footage"; }));
    view->getScrollBar().setCurrentRangeStart (0.3);

    type ("EFFECT");
    EXPECT_EQ (visibleIds(), juce::StringArray ({ "a0", "a1" }));
    EXPECT_FALSE (view->getScrollBar().isVisible());
    EXPECT_EQ (view->getScrollBar().getCurrentRangeStart(), 0.0);

    type ("zzz");
    EXPECT_TRUE (visibleIds().isEmpty());
    EXPECT_EQ (view->getStatusLabel().getText(), "No results found for \"zzz\". Try:");
    EXPECT_FALSE (view->getRetryButton().isVisible());
    const auto& suggestions = view->getSuggestions();
    ASSERT_FALSE (suggestions.isEmpty());
    EXPECT_LE (suggestions.size(), NewListView::maxSuggestions);

    for (int i = 0; i < suggestions.size(); ++i)
    {
        const auto* button = suggestions[i];
        EXPECT_TRUE (button->getName().startsWith ("tag"));
        EXPECT_EQ (button->getY(), viewHeight / 2 - 30 + 30 * i);
        EXPECT_EQ (button->getX(), (viewWidth - button->getIdealWidth()) / 2);
    }

    // A further search without results keeps the same buttons; one with results removes them.
    const auto* first = suggestions[0];
    type ("zzzz");
    EXPECT_EQ (view->getSuggestions()[0], first);
    type ("tag3");
    EXPECT_TRUE (view->getSuggestions().isEmpty());
    EXPECT_EQ (visibleIds(), juce::StringArray ({ "a3", "a10" }));

    // One character without results: the mode's status, while the suggestions appear.
    type ("q");
    EXPECT_EQ (view->getStatusLabel().getText(), "Loading...");
    EXPECT_FALSE (view->getSuggestions().isEmpty());

    type ({});
    EXPECT_EQ (view->getShownList().size(), 12);
    EXPECT_TRUE (view->getScrollBar().isVisible());
}

TEST_F (NewListViewTest, AFixedPoolIsReboundAsTheGridScrollsAndOnlyTilesInViewLoadPictures)
{
    load (recipes (60));
    ASSERT_TRUE (view->getScrollBar().isVisible());
    EXPECT_EQ (view->getTiles().size(), NewListView::poolSize);

    // 1050 x 850: tiles of 290 x 221 at a pitch of 251 from y 50, so four rows are in view.
    EXPECT_EQ (view->getTiles()[3]->getBounds(), juce::Rectangle<int> (60, 50, 290, 221));
    EXPECT_EQ (view->getTiles()[4]->getBounds(), juce::Rectangle<int> (380, 50, 290, 221));
    EXPECT_EQ (visibleIds().size(), 12);
    ASSERT_TRUE (waitUntil ([&] { return imageQueries().size() >= 12; }));
    zentrova::test::pumpMessages();
    EXPECT_EQ (imageQueries().size(), 12u);

    const auto content = (double) NewListView::Geometry (viewWidth, viewHeight).contentHeight (60);
    EXPECT_NEAR (view->getScrollBar().getCurrentRangeSize(), viewHeight / content, 1e-9);

    // Two rows and a little down: the first row in view shows a6.
    scrollTo ((2 * 251 + 30) / content);
    EXPECT_EQ (visibleIds()[0], "a6");
    ASSERT_TRUE (waitUntil ([&] { return imageQueries().size() >= 18; }));

    scrollTo (1.0 - view->getScrollBar().getCurrentRangeSize());
    EXPECT_TRUE (visibleIds().contains ("a59"));
    for (auto* tile : view->getTiles())
        EXPECT_EQ (tile->getParentComponent(), view.get());

    // A wheel step moves by half a view per unit and stays within the range.
    const auto size = view->getScrollBar().getCurrentRangeSize();
    const auto end = view->getScrollBar().getCurrentRangeStart();
    view->mouseWheelMove (mouseEventFor (*view, *view), juce::MouseWheelDetails { 0.0f, 1.0f, false, false, false });
    EXPECT_NEAR (view->getScrollBar().getCurrentRangeStart(), end - size * 0.5, 1e-9);
    view->mouseWheelMove (mouseEventFor (*view, *view), juce::MouseWheelDetails { 0.0f, 20.0f, false, false, false });
    EXPECT_EQ (view->getScrollBar().getCurrentRangeStart(), 0.0);
    EXPECT_TRUE (waitUntil ([&] { return visibleIds()[0] == "a0"; }));
}

TEST_F (NewListViewTest, ClickingATilePicksItsAsset)
{
    load (recipes (5));
    view->getTiles()[4]->triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return ! picks.picked.isEmpty(); }));
    EXPECT_EQ (picks.picked, juce::StringArray ("a1"));
}

TEST_F (NewListViewTest, DegenerateSizesLayOutWithoutFaults)
{
    load (recipes (30));

    for (const auto& size : { juce::Point<int> (0, 0), { 1, 1 }, { 179, 184 }, { 200, 300 }, { 181, 186 }, { viewWidth, viewHeight } })
    {
        view->setSize (size.x, size.y);
        view->updateScrollRange();
        view->layoutTiles();
        view->getScrollBar().setCurrentRange (0.0, 0.0);
        view->layoutTiles();
        view->mouseWheelMove (mouseEventFor (*view, *view), juce::MouseWheelDetails { 0.0f, -1.0f, false, false, false });
        zentrova::test::pumpMessages();
    }

    view->updateScrollRange();
    settle();
    EXPECT_EQ (visibleIds().size(), 12);
}

TEST_F (NewListViewTest, Gallery)
{
    const auto shoot = [&] (const juce::String& name)
    {
        auto picture = zentrova::test::render (*view, juce::Colour (palette::windowBackground));
        zentrova::test::saveToGallery (picture, "grid-" + name);
        return picture;
    };
    const auto brightIn = [] (const juce::Image& picture, juce::Rectangle<int> area)
    {
        return zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getBrightness() > 0.7f; }, area);
    };
    const juce::Rectangle<int> statusArea (0, viewHeight / 2 - 100, viewWidth, 100);

    serveCatalogue ({}, 500);
    makeView();
    catalogue.fetchPlugins();
    settle();
    EXPECT_GT (brightIn (shoot ("loading"), statusArea), 30);
    ASSERT_TRUE (waitUntil ([&] { return ! catalogue.isLoading(); }));
    settle();
    const auto failed = shoot ("failed");
    EXPECT_GT (zentrova::test::countAccentPixels (failed, view->getRetryButton().getBounds()), 100);

    load (recipes (40, [] (AssetRecipe& recipe, int i) { recipe.category = i < 4 ? "playground" : ""; }));
    ASSERT_TRUE (waitUntil ([&] { return picturesShown(); }));
    const auto browse = shoot ("browse");
    const auto bar = view->getScrollBar().getBounds();
    EXPECT_EQ (bar, juce::Rectangle<int> (viewWidth - 10, 0, 10, viewHeight));
    EXPECT_GT (zentrova::test::countNonBackgroundPixels (browse.getClippedImage (bar)), 10);
    EXPECT_TRUE (zentrova::test::isNear (browse.getPixelAt (200, 120), juce::Colour (0xff2060c0), 12));

    view->setMode (NewListView::playground);
    settle();
    ASSERT_TRUE (waitUntil ([&] { return picturesShown(); }));
    const auto playground = shoot ("playground");
    EXPECT_TRUE (zentrova::test::isNear (playground.getPixelAt (200, 120), juce::Colour (0xff2060c0), 12));
    EXPECT_FALSE (view->getScrollBar().isVisible());

    view->setMode (NewListView::wishlist);
    EXPECT_GT (brightIn (shoot ("wishlist-empty"), statusArea), 30);

    view->setMode (NewListView::browse);
    type ("nothing like this");
    const auto none = shoot ("no-results");
    EXPECT_GT (brightIn (none, statusArea), 30);
    EXPECT_GT (zentrova::test::countNonBackgroundPixels (none.getClippedImage (view->getSuggestions()[0]->getBounds())), 5);
}
}
