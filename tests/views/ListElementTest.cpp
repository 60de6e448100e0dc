/*
 * Tests the store's list tile, ListElement, and its wishlist heart button on top of StoreTest,
 * which supplies the server, the added assets and the active host. SetUp serves one thumbnail PNG
 * and a badges document with badges for the tags new and hot. It also installs a Tweener whose
 * clock is the clockMs field, so hover tweens move only when finishTweens advances that clock.
 * Tiles are built with makeTile and bound to an asset with setPlugin, and the checks read their
 * labels, badge, buy strip and rendered pixels.
 */
#include "service/AppDataFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/StoreTestSupport.h"
#include "ui/Palette.h"
#include "views/ListElement.h"
#include "views/WishListButton.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::AssetRecipe;
using zentrova::test::countAccentPixels;
using zentrova::test::FakeReply;
using zentrova::test::isNear;
using zentrova::test::storeTarget7;
using zentrova::test::waitUntil;

// Full tile size; compact tiles keep the width and are 160 high.
constexpr int tileWidth = 290;
constexpr int tileHeight = 221;
constexpr const char* badgesRoute = "/storage/app/media/badges.xml";

class ListElementTest : public zentrova::test::StoreTest
{
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        Tweener::setCurrent (&tweener);
        server.on ("GET", "/img/thumb.png", FakeReply::text (pngBytes (juce::Colour (0xff2060c0)), "image/png"));
        // Two badges, tagged new and hot, each with its own colour and label; loadBadges fetches
        // them.
        server.on ("GET", badgesRoute, FakeReply::text ("<badges><badge><tag>new</tag><color>ffe5484d</color>"
                                                        "<label>NEW</label></badge><badge><tag>hot</tag>"
                                                        "<color>ff20a040</color><label>HOT</label></badge></badges>",
                                                        "text/xml"));
    }

    void TearDown() override
    {
        Tweener::setCurrent (nullptr);
        StoreTest::TearDown();
    }

    static std::string pngBytes (juce::Colour colour)
    {
        const auto block = zentrova::test::makePng (64, 36, colour);
        return { static_cast<const char*> (block.getData()), block.getSize() };
    }

    // Compact tiles are 160 high; full tiles use tileHeight.
    std::unique_ptr<ListElement> makeTile (bool compact = false)
    {
        auto tile = std::make_unique<ListElement> (compact, *applications, badges);
        tile->setBounds (0, 0, tileWidth, compact ? 160 : tileHeight);
        return tile;
    }

    // An asset recipe whose thumbnail is the served PNG, so its tile has a picture to load.
    AssetRecipe pictured (const juce::String& id)
    {
        AssetRecipe recipe { id };
        recipe.thumbnail = juce::String (server.url()) + "/img/thumb.png";
        return recipe;
    }

    void loadBadges()
    {
        badges.fetchBadges();
        // The badges arrive after fetchBadges returns, so the helper waits until entries are
        // present.
        ASSERT_TRUE (waitUntil ([&] { return ! badges.getEntries().empty(); }));
    }

    size_t requestsFor (const std::string& path) const
    {
        size_t count = 0;
        for (const auto& request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    /** Runs the tweens to their end. */
    void finishTweens()
    {
        // Moving the clock 10 seconds ahead puts the tweens these tests start past their end, so a
        // single update sets their final values.
        clockMs += 10000.0;
        tweener.update();
    }

    double clockMs = 0.0;
    Tweener tweener { [this] { return clockMs; } };
    BadgeManager badges;
};

TEST_F (ListElementTest, TextsAndPriceWordFollowOwnershipInstallAndHost)
{
    struct Case
    {
        const char* name;
        AssetRecipe recipe;
        bool owned;
        bool installed;
        int hostMajor;
        const char* price;
    };

    // Recipe variants: a zero price, a bundle for target 6 only, and a bundle with an empty scope,
    // which counts as any host.
    const auto free = [] { AssetRecipe s { "free" }; s.price = 0; return s; };
    const auto only6 = [] { AssetRecipe s { "six" }; s.scopes = { zentrova::test::storeTarget6 }; return s; };
    const auto anyHost = [] { AssetRecipe s { "any" }; s.scopes = { "" }; return s; };

    // Owned shows Purchased only when a bundle fits the host, and an installed one shows
    // Installed. With host 0, only an installed bundle for any host counts; one for a set target
    // leaves the price.
    const Case cases[] = {
        { "price", { "p" }, false, false, 7, "\xe2\x82\xac 4.99" },
        { "free", free(), false, false, 7, "FREE" },
        { "purchased", { "o" }, true, false, 7, "Purchased" },
        { "owned without a bundle for the host", only6(), true, false, 7, "\xe2\x82\xac 4.99" },
        { "installed", { "i" }, true, true, 7, "Installed" },
        { "no host, targeted bundle installed", { "t" }, true, true, 0, "\xe2\x82\xac 4.99" },
        { "no host, bundle for any host installed", anyHost(), true, true, 0, "Installed" },
    };

    for (const auto& c : cases)
    {
        // Each case sets its host before adding the asset, so the tile reads that case's host.
        activateHost (c.hostMajor);
        const auto plugin = addAsset (c.recipe);
        plugin->setOwned (c.owned);

        // Setting an install path on the first bundle is what marks the asset installed here.
        if (c.installed)
            plugin->getBundles()[0]->setInstallPath (getAppDataFolder().getChildFile ("placed"));

        const auto tile = makeTile();
        tile->setPlugin (plugin, false);

        EXPECT_EQ (tile->getPriceLabel().getText(), juce::String::fromUTF8 (c.price)) << c.name;
        EXPECT_EQ (tile->getTitleLabel().getText(), "Asset " + c.recipe.id) << c.name;
        EXPECT_EQ (tile->getAuthorLabel().getText(), "By: Mira Volt") << c.name;
        EXPECT_EQ (tile->getTypeLabel().getText(), "EFFECT") << c.name;
    }
}

TEST_F (ListElementTest, BindingLoadsImagesOnceAndFollowsOnlyTheBoundAsset)
{
    const auto first = addAsset (pictured ("1"));
    const auto second = addAsset ({ "2" });
    const auto tile = makeTile();

    // Binding the same asset twice fetches its thumbnail once; pumping messages gives any second
    // fetch time to start before the count.
    tile->setPlugin (first, true);
    ASSERT_TRUE (waitUntil ([&] { return tile->getThumbnail().getImage().isValid(); }));
    tile->setPlugin (first, true);
    zentrova::test::pumpMessages();
    EXPECT_EQ (requestsFor ("/img/thumb.png"), 1u);

    tile->setPlugin (second, true);
    EXPECT_EQ (tile->getTitleLabel().getText(), "Asset 2");

    // The asset it was bound to before no longer reaches the tile.
    first->setOwned (true);
    second->setOwned (true);
    EXPECT_EQ (tile->getPriceLabel().getText(), "Purchased");
    // After unbinding, changes to the last bound asset no longer reach the tile either, so the
    // price stays Purchased.
    tile->setPlugin (nullptr, false);
    second->setOwned (false);
    EXPECT_EQ (tile->getPriceLabel().getText(), "Purchased");
}

TEST_F (ListElementTest, TheFirstTagWithABadgeShowsAndStays)
{
    AssetRecipe recipe { "b" };
    // hot and new both have badges; hot comes first in the tag list, so HOT shows, while plain has
    // none and is passed over.
    recipe.tags = { "plain", "hot", "new" };
    const auto plugin = addAsset (recipe);
    const auto tile = makeTile();
    tile->setPlugin (plugin, false);
    // Before the badges are fetched, no badge can show.
    EXPECT_EQ (tile->getBadge(), nullptr);

    loadBadges();

    ASSERT_NE (tile->getBadge(), nullptr);
    EXPECT_EQ (tile->getBadge()->getText(), "HOT");
    // The badge covers the whole tile.
    EXPECT_EQ (tile->getBadge()->getBounds(), tile->getLocalBounds());
    const auto* shown = tile->getBadge();
    // Another change notice keeps the same badge component rather than building a new one.
    tile->badgesChanged();
    EXPECT_EQ (tile->getBadge(), shown);

    // An asset without badge tags removes the badge.
    tile->setPlugin (addAsset ({ "c" }), false);
    EXPECT_EQ (tile->getBadge(), nullptr);
}

TEST_F (ListElementTest, HoverStripOnlyForFullTilesOfAssetsThatCanBeBought)
{
    struct Case
    {
        const char* name;
        bool compact;
        bool installed;
        bool only6;
        bool strip;
    };

    // Full tiles always have a strip component, but it opens only for an asset that can be bought,
    // one not installed and with a bundle for the host. Compact tiles have none.
    const Case cases[] = {
        { "buyable", false, false, false, true },
        { "installed", false, true, false, false },
        { "no bundle for the host", false, false, true, false },
        { "compact", true, false, false, false },
    };

    for (const auto& c : cases)
    {
        AssetRecipe recipe { c.name };
        if (c.only6)
            recipe.scopes = { zentrova::test::storeTarget6 };
        const auto plugin = addAsset (recipe);
        if (c.installed)
            plugin->getBundles()[0]->setInstallPath (getAppDataFolder().getChildFile ("placed"));

        const auto tile = makeTile (c.compact);
        tile->setPlugin (plugin, false);
        EXPECT_EQ (tile->getBuyStrip() != nullptr, ! c.compact) << c.name;

        // Hover opens the strip through a tween; finishTweens sets its final height.
        tile->mouseEnter (mouseEventFor (*tile, *tile));
        finishTweens();
        const auto stripHeight = tile->getBuyStrip() != nullptr ? tile->getBuyStrip()->getHeight() : 0;
        EXPECT_EQ (stripHeight, c.strip ? ListElement::stripHeight : 0) << c.name;

        if (c.strip)
        {
            // The strip sits stripTop above the tile's bottom and adds more than 290 * 30 = 8700
            // accent pixels.
            EXPECT_EQ (tile->getBuyStrip()->getY(), tileHeight - ListElement::stripTop);
            EXPECT_GT (countAccentPixels (zentrova::test::render (*tile)), tileWidth * 30);
            // Leaving collapses it back to zero height.
            tile->mouseExit (mouseEventFor (*tile, *tile));
            finishTweens();
            EXPECT_EQ (tile->getBuyStrip()->getHeight(), 0);
        }
    }
}

TEST_F (ListElementTest, Gallery)
{
    loadBadges();
    juce::Colour strip (palette::strip);

    // Checks each shot: strip colour at the bottom-left corner, thumbnail colour near the top
    // centre, and more than 20 bright pixels in the bottom textArea rows where the texts are
    // drawn.
    const auto shoot = [&] (ListElement& tile, const juce::String& name, int textArea)
    {
        EXPECT_TRUE (waitUntil ([&] { return tile.getThumbnail().getImage().isValid(); })) << name;
        const auto picture = zentrova::test::render (tile);
        zentrova::test::saveToGallery (picture, "tile-" + name);
        EXPECT_TRUE (isNear (picture.getPixelAt (4, tile.getHeight() - 4), strip)) << name;
        EXPECT_TRUE (isNear (picture.getPixelAt (tile.getWidth() / 2, 20), juce::Colour (0xff2060c0), 12)) << name;
        EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getBrightness() > 0.8f; },
                                                { 0, tile.getHeight() - textArea, tile.getWidth(), textArea }),
                   20) << name;
        return picture;
    };

    const auto atRest = addAsset (pictured ("rest"));
    auto tile = makeTile();
    tile->setPlugin (atRest, true);
    shoot (*tile, "rest", ListElement::fullFill);

    tile->mouseEnter (mouseEventFor (*tile, *tile));
    finishTweens();
    const auto hovered = shoot (*tile, "hover", ListElement::fullFill);
    // On hover the buy strip shows accent colour 20 pixels below its top.
    EXPECT_TRUE (zentrova::test::isAccent (hovered.getPixelAt (tileWidth / 2, tileHeight - ListElement::stripTop + 20)));
    tile->mouseExit (mouseEventFor (*tile, *tile));
    finishTweens();

    const auto owned = addAsset (pictured ("owned"));
    owned->setOwned (true);
    tile->setPlugin (owned, true);
    shoot (*tile, "owned", ListElement::fullFill);
    EXPECT_EQ (tile->getPriceLabel().getText(), "Purchased");

    owned->getBundles()[0]->setInstallPath (getAppDataFolder().getChildFile ("placed"));
    // The tile re-reads its texts after the install path is set.
    tile->refreshTexts();
    shoot (*tile, "installed", ListElement::fullFill);

    auto badged = pictured ("badge");
    badged.tags = { "new" };
    tile->setPlugin (addAsset (badged), true);
    const auto withBadge = shoot (*tile, "badge", ListElement::fullFill);
    // More than 200 pixels near the new badge's colour show that the badge was drawn.
    EXPECT_GT (zentrova::test::countPixels (withBadge, [] (juce::Colour c) { return isNear (c, juce::Colour (0xffe5484d), 40); }), 200);

    auto compact = makeTile (true);
    compact->setPlugin (addAsset (pictured ("compact")), true);
    shoot (*compact, "compact", ListElement::compactFill);
    // Compact tiles hide the author line.
    EXPECT_FALSE (compact->getAuthorLabel().isVisible());
}
}

namespace
{
class WishListButtonTest : public zentrova::test::StoreTest
{
protected:
    // The wishlist keeps its data file in its own temporary folder.
    juce::File file = zentrova::test::makeTempFolder ("heart").getChildFile ("wishlist.data");
    WishlistManager wishlist { file };
};

TEST_F (WishListButtonTest, TogglesTheWishlistAndLeavesItForOwnedAssets)
{
    const auto plugin = addAsset ({ "h1" });
    WishListButton heart (plugin, wishlist);
    heart.setBounds (0, 0, 40, 40);
    EXPECT_FALSE (heart.getToggleState());

    const auto resting = zentrova::test::render (heart, juce::Colours::black);
    heart.setState (juce::Button::buttonOver);
    const auto hovered = zentrova::test::render (heart, juce::Colours::black);
    heart.setState (juce::Button::buttonNormal);
    // Finds the brightest pixel over the whole image; the renders use a black background, so only
    // the heart adds light.
    const auto brightest = [] (const juce::Image& image)
    {
        float best = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };
    // At rest the heart's brightest pixel is about 0x80 / 255, near half brightness; hovered it is
    // almost white.
    EXPECT_NEAR (brightest (resting), 0x80 / 255.0f, 0.05f);
    EXPECT_GT (brightest (hovered), 0.95f);

    // Clicking adds the asset id, and the file then holds just that id.
    heart.triggerClick();
    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return wishlist.contains ("h1"); }));
    EXPECT_EQ (file.loadFileAsString(), "h1");
    EXPECT_TRUE (heart.getToggleState());

    heart.triggerClick();
    ASSERT_TRUE (zentrova::test::waitUntil ([&] { return ! wishlist.contains ("h1"); }));
    EXPECT_FALSE (heart.getToggleState());

    // Owning the asset hides and disables the heart and takes the id out of both the list and its
    // file, even when it was added just before.
    wishlist.add ("h1");
    plugin->setOwned (true);
    EXPECT_FALSE (heart.isVisible());
    EXPECT_FALSE (heart.isEnabled());
    EXPECT_FALSE (wishlist.contains ("h1"));
    EXPECT_FALSE (file.loadFileAsString().contains ("h1"));
}
}
