/*
 * Tests BuyButton, the store's button that shows a price, FREE, Install, Installed, Remove,
 * Download or Cancel for an asset, and runs orders, installs and removals. StoreTest supplies a
 * fake server, assets built from recipes, a host that can be switched on, fake running processes,
 * the order manager and the flash text. Clicks come either straight through buttonClicked or
 * through PointerClicks with set press times, so the double-click interval can be tested. Most
 * tests wait on the message loop until an install or removal ends.
 */
#include "service/AppDataFolder.h"
#include "tests/support/FakePrompter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PointerClicks.h"
#include "tests/ui/StoreTestSupport.h"
#include "ui/AssetRemoval.h"
#include "ui/BuyButton.h"
#include "ui/StopDialog.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::AssetRecipe;
using zentrova::test::countAccentPixels;
using zentrova::test::FakeReply;
using zentrova::test::PointerClicks;
using zentrova::test::storeTarget6;
using zentrova::test::storeTarget7;
using zentrova::test::waitUntil;

// The progress track test computes pixel positions from these dimensions.
constexpr int buttonWidth = 160;
constexpr int buttonHeight = 50;

class BuyButtonTest : public zentrova::test::StoreTest
{
protected:
    std::unique_ptr<BuyButton> makeButton (const std::shared_ptr<Plugin>& plugin)
    {
        auto button = std::make_unique<BuyButton> (plugin, *applications, orders);
        button->setBounds (0, 0, buttonWidth, buttonHeight);
        return button;
    }

    /** Clicks the visible label, as a user would, and lets the click arrive. */
    static void click (BuyButton& button)
    {
        // Calling buttonClicked with the inner button stands in for a click on the visible label,
        // without going through a real mouse press.
        button.buttonClicked (&button.getInnerButton());
    }

    void enter (BuyButton& button, bool fromInner = false)
    {
        // fromInner makes the event's component the inner label, so a test can tell moving onto
        // the label apart from entering the outer button.
        button.mouseEnter (mouseEventFor (button, fromInner ? (juce::Component&) button.getInnerButton() : button));
    }

    void leave (BuyButton& button, bool fromInner = false)
    {
        button.mouseExit (mouseEventFor (button, fromInner ? (juce::Component&) button.getInnerButton() : button));
    }

    /** Installs through the button and waits for the end. */
    void installThrough (BuyButton& button, const std::shared_ptr<Plugin>& plugin)
    {
        click (button);
        ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));
    }

    static juce::String label (BuyButton& button) { return button.getInnerButton().getButtonText(); }

    /** Double-clicks the label as a user does, the second press once the first click's work is
        done (a small bundle installs at once), yet within the double-click interval. */
    static void doubleClick (PointerClicks& pointer, juce::int64 firstPress, const std::function<bool()>& firstDone)
    {
        // The first press's work has to finish before the second press, so that the second press
        // would meet a new label, such as Remove after an install; a wrong action would then show.
        pointer.clickAt (firstPress);
        ASSERT_TRUE (waitUntil (firstDone));
        pointer.clickAt (firstPress + PointerClicks::withinDoubleClick());
    }

    static juce::StringArray downloadFolders()
    {
        juce::StringArray names;
        // Only the top level of the app data folder is searched, for entries starting with
        // "download", which is what a cancelled install must not leave behind.
        for (const auto& folder : getAppDataFolder().findChildFiles (juce::File::findFilesAndDirectories, false, "download*"))
            names.add (folder.getFileName());
        return names;
    }
};

TEST_F (BuyButtonTest, LabelFollowsOwnershipInstallAndHost)
{
    struct Case
    {
        const char* name;
        AssetRecipe recipe;
        bool owned;
        // The bundle for the recipe's first scope and this version is given an install path, which
        // marks it as installed.
        const char* installedVersion;   // nullptr: none installed
        int hostMajor;                  // 0: no host active
        const char* label;
        bool enabled;
    };

    // Footage has a single empty scope, so it does not depend on the host; its label stays
    // Download even once downloaded.
    const auto footage = [] { AssetRecipe s { "f" }; s.type = "footage"; s.scopes = { "" }; return s; };
    const auto twoVersions = [] { AssetRecipe s { "u" }; s.versions = { "1.0", "2.0" }; return s; };
    // This asset only has a bundle for the storeTarget6 host, so with host 7 active it shows
    // Unavailable and the button is disabled.
    const auto only6 = [] { AssetRecipe s { "six" }; s.scopes = { storeTarget6 }; return s; };
    const auto free = [] { AssetRecipe s { "free" }; s.price = 0; return s; };

    const Case cases[] = {
        { "price", { "p" }, false, nullptr, 7, "\xe2\x82\xac 4.99", true },
        { "free", free(), false, nullptr, 7, "FREE", true },
        { "no bundle for the host", only6(), false, nullptr, 7, "Unavailable", false },
        { "no host, targeted bundles", { "n" }, true, nullptr, 0, "Unavailable", false },
        { "owned", { "o" }, true, nullptr, 7, "Install", true },
        { "installed", { "i" }, true, "1.0", 7, "Installed", false },
        { "update", twoVersions(), true, "1.0", 7, "Install", true },
        { "footage", footage(), true, nullptr, 7, "Download", true },
        { "footage downloaded", footage(), true, "1.0", 7, "Download", true },
        { "signed out while installed", { "s" }, false, "1.0", 7, "\xe2\x82\xac 4.99", true },
    };

    for (const auto& c : cases)
    {
        // 0 switches the host off; targeted bundles then fit nothing, even for an owned asset.
        activateHost (c.hostMajor);
        const auto plugin = addAsset (c.recipe);
        plugin->setOwned (c.owned);

        if (c.installedVersion != nullptr)
            plugin->findBundle (c.recipe.scopes[0], parseVersion (c.installedVersion))
                ->setInstallPath (getAppDataFolder().getChildFile ("placed-" + c.recipe.id));

        const auto button = makeButton (plugin);
        EXPECT_EQ (label (*button), juce::String::fromUTF8 (c.label)) << c.name;
        EXPECT_EQ (button->getInnerButton().isEnabled(), c.enabled) << c.name;
        // Only the case named "update" is installed at 1.0 with a newer version 2.0 on offer.
        EXPECT_EQ (button->hasUpdate(), juce::String (c.name) == "update") << c.name;
    }
}

TEST_F (BuyButtonTest, ProgressTextHasOneDecimalAndNeverDividesByZero)
{
    struct Case
    {
        juce::int64 done, total;
        const char* text;
    };

    // Overshoot is clamped to 100.0%, a negative count shows 0.0%, and a zero total shows 0.0%
    // rather than dividing by zero.
    const Case cases[] = {
        { 0, 1000, "0.0%" }, { 999, 1000, "100.0%" }, { 425, 1001, "42.5%" }, { 2000, 1000, "100.0%" },
        { 0, 0, "0.0%" }, { 0, 1, "0.0%" }, { 1, 1, "0.0%" }, { -5, 1000, "0.0%" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BuyButton::progressText (c.done, c.total), c.text) << c.done << " of " << c.total;
}

TEST_F (BuyButtonTest, BuyingCreatesTheOrderAndSpinsUntilItCloses)
{
    server.on ("POST", ordersRoute, FakeReply::json (R"({"data": {"id": "ord_1", "status": "pending"}})"));
    const auto plugin = addAsset ({ "101" });
    const auto button = makeButton (plugin);

    // An asset that is not owned and has a price orders on click, so the button turns into a
    // spinner and hides its label.
    click (*button);

    EXPECT_TRUE (button->isOrdering());
    EXPECT_FALSE (button->getInnerButton().isVisible());
    ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 1; }));
    const auto request = server.requests()[0];
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.path, ordersRoute);
    // The order is posted as a form body that holds the asset's id.
    EXPECT_NE (request.body.find ("asset_id=101"), std::string::npos) << request.body;

    const auto phase = button->getSpinnerPhase();
    // Each tick advances the spinner by exactly spinnerStep.
    button->tick();
    EXPECT_FLOAT_EQ (button->getSpinnerPhase(), phase + BuyButton::spinnerStep);
    // More than 50 accent pixels show that a spinner is drawn where the label was.
    EXPECT_GT (countAccentPixels (zentrova::test::render (*button)), 50);

    orders.closeOrder ({});
    EXPECT_FALSE (button->isOrdering());
    EXPECT_TRUE (button->getInnerButton().isVisible());
    EXPECT_EQ (label (*button), plugin->getPriceText());

    // Closed, the button no longer follows the order manager.
    orders.createOrder (plugin);
    EXPECT_FALSE (button->isOrdering());
    orders.closeOrder ({});
}

TEST_F (BuyButtonTest, AnOrderRefusedWhileAnotherRunsLeavesNoSpinner)
{
    const auto other = addAsset ({ "200" });
    // The order manager takes one order at a time; with this one running, the button's order is
    // refused.
    ASSERT_TRUE (orders.createOrder (other));
    const auto button = makeButton (addAsset ({ "101" }));

    click (*button);

    EXPECT_FALSE (button->isOrdering());
    EXPECT_TRUE (button->getInnerButton().isVisible());
    orders.closeOrder ({});
}

TEST_F (BuyButtonTest, InstallShowsProgressAndLandsTheBundle)
{
    // The fake server holds the bundle's download, so the install stays in progress until the
    // stall is released.
    serveStalledBundle ("101");
    const auto plugin = addAsset ({ "101" });
    plugin->setOwned (true);
    const auto button = makeButton (plugin);
    // A second button on the same asset shows the same download, since progress belongs to the
    // asset and not to the button.
    const auto other = makeButton (plugin);

    click (*button);

    EXPECT_TRUE (button->isDownloading());
    EXPECT_TRUE (other->isDownloading());
    EXPECT_FALSE (button->getInnerButton().isVisible());
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1 && plugin->getDownloadedBytes() > 0; }));

    const auto picture = zentrova::test::render (*button);
    const auto percent = BuyButton::progressPercent (plugin->getDownloadedBytes(), plugin->getTotalBytes());
    EXPECT_GT (percent, 0.0f);
    EXPECT_LT (percent, 100.0f);
    // The filled width is the percent of the button's width: 40% of 160 gives 64 pixels.
    const auto filled = (int) (percent / 100.0f * buttonWidth);
    const juce::Rectangle<int> track (0, buttonHeight - BuyButton::trackBottomGap, buttonWidth, BuyButton::trackHeight);
    // Both areas are trimmed by a few pixels so the track's rounded ends and its edge on the fill
    // do not decide the counts.
    EXPECT_GT (countAccentPixels (picture, track.withWidth (filled).reduced (3, 2)), 0);
    // Past the fill, with a 3-pixel margin, no accent may show.
    EXPECT_EQ (countAccentPixels (picture, track.withTrimmedLeft (filled + 3).reduced (3, 2)), 0);

    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));

    EXPECT_FALSE (button->isDownloading());
    EXPECT_EQ (label (*button), "Installed");
    EXPECT_EQ (label (*other), "Installed");
    const auto installed = plugin->getInstalledBundle (storeTarget7);
    ASSERT_NE (installed, nullptr);
    EXPECT_TRUE (installed->getInstallPath().getChildFile ("Asset.dll").existsAsFile());
}

TEST_F (BuyButtonTest, TheRepeatPressesOfADoubleClickDoNothingWhileALaterClickOrKeyActs)
{
    serveBundle ("101", "1.0");
    const auto plugin = addAsset ({ "101" });
    plugin->setOwned (true);
    const auto button = makeButton (plugin);
    PointerClicks pointer (*button);
    // installedNow and removedNow also require the install to have ended, so a wait cannot stop in
    // the middle of the work.
    const auto installedNow = [&] { return ! plugin->isInstalling() && plugin->isInstalled (storeTarget7); };
    const auto removedNow = [&] { return ! plugin->isInstalling() && ! plugin->isInstalled (storeTarget7); };
    const auto start = juce::Time::currentTimeMillis();

    // The second press falls inside the double-click interval and has to be ignored, so the asset
    // ends up installed and not removed again.
    doubleClick (pointer, start, installedNow);
    EXPECT_TRUE (installedNow()) << "the second click removed what the first installed";
    EXPECT_TRUE (button->isShownInstalled());

    // The pointer is over the installed asset's label, which offers its removal.
    doubleClick (pointer, start + PointerClicks::pastDoubleClick(), removedNow);
    EXPECT_TRUE (removedNow()) << "the second click installed again what the first removed";
    EXPECT_EQ (label (*button), "Install");

    // The key goes straight to the inner button's keyPressed. A key press is not a repeat press,
    // so it installs even right after a double-click.
    static_cast<juce::Component&> (button->getInnerButton()).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (waitUntil (installedNow)) << "the key right after a double-click did nothing";
}

TEST_F (BuyButtonTest, AChangeUnderARestingPointerKeepsOfferingTheRemoval)
{
    serveBundle ("101", "1.0");
    const auto plugin = addAsset ({ "101" });
    plugin->setOwned (true);
    const auto button = makeButton (plugin);
    PointerClicks pointer (*button);
    const auto start = juce::Time::currentTimeMillis();

    pointer.clickAt (start);
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling() && plugin->isInstalled (storeTarget7); }));
    ASSERT_TRUE (waitUntil ([&] { return label (*button) == "Remove"; })) << "the pointer over the installed asset";

    // Any later news of the asset (the owned list refreshed, a rating) while the pointer rests.
    plugin->setRating ({});
    EXPECT_EQ (label (*button), "Remove");
    EXPECT_TRUE (button->getInnerButton().isEnabled());

    pointer.clickAt (start + PointerClicks::pastDoubleClick());
    EXPECT_TRUE (waitUntil ([&] { return ! plugin->isInstalling() && ! plugin->isInstalled (storeTarget7); }))
        << "a click on the resting pointer's label did not remove the asset";
}

TEST_F (BuyButtonTest, ADoubleClickOnThePriceMakesOneOrder)
{
    server.on ("POST", ordersRoute, FakeReply::json (R"({"data": {"id": "ord_1", "status": "pending"}})"));
    const auto plugin = addAsset ({ "101" });
    const auto button = makeButton (plugin);
    PointerClicks pointer (*button);
    const auto start = juce::Time::currentTimeMillis();

    pointer.clickAt (start);
    // The first click of a price starts an order at once, before the server answers.
    ASSERT_TRUE (button->isOrdering());
    ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 1; }));
    orders.closeOrder ({});
    ASSERT_EQ (label (*button), plugin->getPriceText());

    // A repeat press within the interval must not order again, even though the label shows the
    // price once more.
    pointer.clickAt (start + PointerClicks::withinDoubleClick());
    EXPECT_FALSE (button->isOrdering()) << "the second click ordered again";

    pointer.clickAt (start + PointerClicks::pastDoubleClick());
    EXPECT_TRUE (button->isOrdering()) << "a later click did not order";
    orders.closeOrder ({});
}

TEST_F (BuyButtonTest, CancelIsOfferedOnlyAfterThePointerLeftOnceAndLeavesNothing)
{
    serveStalledBundle ("101");
    const auto plugin = addAsset ({ "101" });
    plugin->setOwned (true);
    const auto button = makeButton (plugin);

    click (*button);
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));

    // The pointer that clicked is still over the button: progress, no cancel.
    enter (*button);
    EXPECT_FALSE (button->getInnerButton().isVisible());
    // Leaving only the inner label, onto the outer button, does not count as leaving; only leaving
    // the outer button itself makes Cancel available.
    leave (*button, true);
    EXPECT_FALSE (button->offersCancelOnHover());
    leave (*button);
    EXPECT_TRUE (button->offersCancelOnHover());

    enter (*button);
    ASSERT_TRUE (button->getInnerButton().isVisible());
    EXPECT_EQ (label (*button), "CANCEL");
    EXPECT_TRUE (button->getInnerButton().isEnabled());

    // Cancelling ends the install with nothing installed and no download folder left behind.
    click (*button);
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));

    EXPECT_FALSE (button->isDownloading());
    EXPECT_EQ (label (*button), "Install");
    EXPECT_EQ (plugin->getInstalledBundle (storeTarget7), nullptr);
    EXPECT_TRUE (downloadFolders().isEmpty()) << downloadFolders().joinIntoString (", ");
}

TEST_F (BuyButtonTest, RemoveUninstallsOrWaitsForRunningHosts)
{
    struct Case
    {
        const char* type;
        bool hostRuns;
        bool waits;
    };

    // A plugin_effect waits while a host runs; a wire_effect is removed at once, even with a host
    // running.
    const Case cases[] = {
        { "plugin_effect", false, false },
        { "plugin_effect", true, true },
        { "wire_effect", true, false },
    };

    for (const auto& c : cases)
    {
        // The type and host flag go into the recipe id, so each case uses its own asset, such as
        // "rplugin_effect1".
        AssetRecipe recipe { juce::String ("r") + c.type + (c.hostRuns ? "1" : "0") };
        recipe.type = c.type;
        serveBundle (recipe.id, "1.0");
        const auto plugin = addAsset (recipe);
        plugin->setOwned (true);
        const auto button = makeButton (plugin);
        installThrough (*button, plugin);
        ASSERT_TRUE (button->isShownInstalled()) << c.type;

        enter (*button, true);
        // Hovering the label of an installed asset offers Remove and enables the button; leaving
        // turns it back into a disabled Installed.
        EXPECT_EQ (label (*button), "Remove");
        EXPECT_TRUE (button->getInnerButton().isEnabled());
        leave (*button, true);
        EXPECT_EQ (label (*button), "Installed");
        EXPECT_FALSE (button->getInnerButton().isEnabled());

        if (c.hostRuns)
            processes->running = { "Arena" };

        enter (*button, true);
        click (*button);
        auto& dialog = StopDialog::getInstance()->getView();
        EXPECT_EQ (dialog.isVisible(), c.waits) << c.type;

        if (c.waits)
        {
            EXPECT_EQ (dialog.getOptions().title, "Uninstall");
            EXPECT_EQ (dialog.getOptions().message, "Please close Resolume in\norder to uninstall " + plugin->getName());
            EXPECT_TRUE (dialog.getOptions().showNotNow);
            EXPECT_NE (plugin->getInstalledBundle (storeTarget7), nullptr);
            EXPECT_TRUE (flashText().isEmpty());

            processes->running.clear();
            // Polling after the host's process is gone moves the dialog to stopped. Removal only
            // happens once its button is pressed; until then the done text does not claim it.
            dialog.poll();
            ASSERT_EQ (dialog.getState(), StopDialog::stopped);
            EXPECT_FALSE (dialog.getOptions().doneText.contains ("Uninstalled"));
            dialog.getButton().triggerClick();
            ASSERT_TRUE (waitUntil ([&] { return plugin->getInstalledBundle (storeTarget7) == nullptr; }));
            // Success is flashed only after the dialog's button finished the removal.
            EXPECT_EQ (flashText(), "Uninstalled " + plugin->getName());
        }

        EXPECT_EQ (plugin->getInstalledBundle (storeTarget7), nullptr) << c.type;
        EXPECT_EQ (label (*button), "Install") << c.type;
        // Hovering an asset that is no longer installed still shows Install and does not offer
        // Remove.
        enter (*button, true);
        EXPECT_EQ (label (*button), "Install") << c.type;
        // Clearing the processes keeps the next case from starting with a host running.
        processes->running.clear();
    }
}

TEST_F (BuyButtonTest, AFailedRemovalShowsItsErrorAndNoSuccess)
{
    const auto plugin = addAsset ({ "101" });
    plugin->setOwned (true);

    // The asset is owned but has no installed bundle, so the removal fails and the error shows as
    // the flash text, with no success message.
    EXPECT_EQ (AssetRemoval::remove (plugin, *applications), AssetRemoval::Outcome::failed);
    EXPECT_EQ (flashText(), "Bundle not found.");
}
}
