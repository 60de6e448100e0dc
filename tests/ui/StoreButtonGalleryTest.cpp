/*
 * Renders the store's buy and try buttons and the host-selection popup in each state they can
 * show. Every picture is saved to the gallery and checked by sampled pixels. StoreTest supplies
 * the fake server, catalogue, orders and hosts, with Arena 7 active. Each test builds an asset
 * from a recipe, serves its bundle and drives the button by clicks, ticks, mouse events and
 * stalled downloads. A pixel sampled at insideLabel tells a label filled with the accent from a
 * grey one.
 */
#include "service/AppDataFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/StoreTestSupport.h"
#include "ui/BuyButton.h"
#include "ui/Palette.h"
#include "ui/SelectApplicationPopup.h"
#include "ui/TryButton.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::AssetRecipe;
using zentrova::test::countAccentPixels;
using zentrova::test::countNonBackgroundPixels;
using zentrova::test::isAccent;
using zentrova::test::storeTarget6;
using zentrova::test::waitUntil;

constexpr int width = 160;
constexpr int height = 50;
// The point sampled on a label button to tell an accent fill from a grey one.
const juce::Point<int> insideLabel { 12, 25 };

/** Pictures of the buy and try buttons in each state, each checked for what it can show. */
class StoreButtonGalleryTest : public zentrova::test::StoreTest
{
protected:
    juce::Image shoot (juce::Component& component, const juce::String& name)
    {
        component.setBounds (0, 0, width, height);
        // Renders on the window background so countNonBackgroundPixels can tell a blank button
        // from a drawn one.
        auto picture = zentrova::test::render (component, juce::Colour (palette::windowBackground));
        zentrova::test::saveToGallery (picture, name);
        EXPECT_GT (countNonBackgroundPixels (picture), 20) << name << " is blank";
        return picture;
    }

    /** A label button: filled with the accent when it can be clicked, grey when not. */
    void expectLabel (BuyButton& button, const juce::String& name, const juce::String& text, bool enabled)
    {
        const auto picture = shoot (button, name);
        EXPECT_EQ (button.getInnerButton().getButtonText(), text) << name;
        EXPECT_EQ (isAccent (picture.getPixelAt (insideLabel.x, insideLabel.y)), enabled) << name;
    }
};

TEST_F (StoreButtonGalleryTest, BuyButtonStates)
{
    AssetRecipe only6 { "six" };
    // The only bundle targets Arena 6 while SetUp made Arena 7 active, so the button has nothing
    // it can install.
    only6.scopes = { storeTarget6 };
    BuyButton unavailable (addAsset (only6), *applications, orders);
    expectLabel (unavailable, "buy-button-unavailable", "Unavailable", false);

    const auto plugin = addAsset ({ "101" });
    BuyButton button (plugin, *applications, orders);
    expectLabel (button, "buy-button-price", plugin->getPriceText(), true);

    // The bundle is served stalled now so the install later in the test stops half-way and shows
    // its progress track.
    serveStalledBundle ("101");
    server.on ("POST", ordersRoute, zentrova::test::FakeReply::json (R"({"data": {"id": "ord_1"}})"));
    button.buttonClicked (&button.getInnerButton());
    // Forty ticks advance the spinner until it has drawn accent pixels. Its centre stays unfilled.
    for (int i = 0; i < 40; ++i)
        button.tick();
    const auto spinner = shoot (button, "buy-button-ordering");
    EXPECT_GT (countAccentPixels (spinner), 100);
    EXPECT_FALSE (isAccent (spinner.getPixelAt (width / 2, height / 2)));
    // Ends the pending order so the button leaves the ordering state before ownership changes.
    orders.closeOrder ({});

    plugin->setOwned (true);
    expectLabel (button, "buy-button-install", "Install", true);

    button.buttonClicked (&button.getInnerButton());
    // The download stalls at half the archive, which holds the button in its downloading state for
    // the picture.
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1 && plugin->getDownloadedBytes() > 0; }));
    const auto progress = shoot (button, "buy-button-downloading");
    // Progress is drawn only in the track band at the bottom. The area above it, two pixels clear
    // of the track, holds no accent pixel.
    EXPECT_GT (countAccentPixels (progress, { 0, height - BuyButton::trackBottomGap, width, BuyButton::trackHeight }), 50);
    EXPECT_EQ (countAccentPixels (progress, { 0, 0, width, height - BuyButton::trackBottomGap - 2 }), 0);

    const auto event = [&] (juce::Component& origin) { return mouseEventFor (button, origin); };
    // Exiting and then entering on the button itself puts it in hover while downloading, which
    // shows the cancel label.
    button.mouseExit (event (button));
    button.mouseEnter (event (button));
    expectLabel (button, "buy-button-cancel-hover", "CANCEL", true);
    // Leaving with the inner button as origin ends the hover before the stall is released.
    button.mouseExit (event (button.getInnerButton()));

    // Lets the second half of the archive through so the install can finish.
    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));
    expectLabel (button, "buy-button-installed", "Installed", false);
    button.mouseEnter (event (button.getInnerButton()));
    expectLabel (button, "buy-button-remove-hover", "Remove", true);

    AssetRecipe footage { "f" };
    footage.type = "footage";
    // A single empty scope. The owned footage pack shows Download where a plugin shows Install.
    footage.scopes = { "" };
    const auto pack = addAsset (footage);
    pack->setOwned (true);
    BuyButton download (pack, *applications, orders);
    expectLabel (download, "buy-button-download", "Download", true);
}

TEST_F (StoreButtonGalleryTest, TryButtonStates)
{
    AssetRecipe recipe { "t" };
    recipe.tryable = true;
    const auto plugin = addAsset (recipe);
    serveBundle ("t", "1.0");
    TryButton button (plugin, *applications);

    auto picture = shoot (button, "try-button-try");
    EXPECT_TRUE (isAccent (picture.getPixelAt (insideLabel.x, insideLabel.y)));

    // Clicking starts installing the served 1.0 bundle. While the install runs, the label is not
    // in the accent colour.
    button.click();
    picture = shoot (button, "try-button-installing");
    EXPECT_FALSE (isAccent (picture.getPixelAt (insideLabel.x, insideLabel.y)));

    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));
    picture = shoot (button, "try-button-uninstall");
    EXPECT_EQ (button.getInnerButton().getButtonText(), "uninstall");
    EXPECT_TRUE (isAccent (picture.getPixelAt (insideLabel.x, insideLabel.y)));
}
}

namespace
{
TEST_F (StoreButtonGalleryTest, HostPopup)
{
    AssetRecipe recipe { "six" };
    recipe.scopes = { zentrova::test::storeTarget6 };
    SelectApplicationPopup popup (addAsset (recipe));
    popup.setBounds (0, 0, 800, 600);
    const auto picture = zentrova::test::render (popup, juce::Colours::white);
    zentrova::test::saveToGallery (picture, "select-application-popup");

    // A dimmed backdrop around a panel in the window colour that holds the texts.
    EXPECT_TRUE (zentrova::test::isNear (picture.getPixelAt (5, 5), juce::Colours::white.interpolatedWith (juce::Colours::black, 0x64 / 255.0f), 3));
    EXPECT_TRUE (zentrova::test::isNear (picture.getPixelAt (180, 205), juce::Colour (palette::windowBackground)));
    const auto bright = [] (juce::Colour c) { return c.getBrightness() > 0.8f; };
    // Bright text is counted only inside the title label's bounds and the message editor's bounds.
    EXPECT_GT (zentrova::test::countPixels (picture, bright, popup.getTitleLabel().getBounds()), 50);
    EXPECT_GT (zentrova::test::countPixels (picture, bright, popup.getMessageEditor().getBounds()), 100);
}
}
