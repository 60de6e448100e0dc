/*
 * Exercises the store's try button against a fake store server and a fake list of running
 * processes. The button shows only for tryable assets not owned, installs on a click, then offers
 * to uninstall. Removal goes through the stop dialog once no host is running. Clicks arrive in
 * three ways: directly, as timed pointer presses, or as key presses. A prompter fake answers the
 * questions asked for wire_ assets on an older host, and the fixture deletes the shared popup
 * after each test.
 */
#include "tests/support/FakePrompter.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/PointerClicks.h"
#include "tests/ui/StoreTestSupport.h"
#include "ui/BuyButton.h"
#include "ui/PopupComponent.h"
#include "ui/SelectApplicationPopup.h"
#include "ui/StopDialog.h"
#include "ui/TryButton.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::AssetRecipe;
using zentrova::test::FakeReply;
using zentrova::test::PointerClicks;
using zentrova::test::storeTarget6;
using zentrova::test::storeTarget7;
using zentrova::test::waitUntil;

// Gives the button an area for the timed pointer presses to land on.
constexpr int buttonWidth = 120;
constexpr int buttonHeight = 40;

class TryButtonTest : public zentrova::test::StoreTest
{
protected:
    /** The overlay goes as it goes with the main window; none is left to the process's end. */
    void TearDown() override
    {
        // Deleting the shared popup here means the next test's getInstance starts without content
        // left from this one.
        PopupComponent::deleteInstance();
        StoreTest::TearDown();
    }

    // Builds a recipe marked tryable; the type defaults to plugin_effect, and the version-question
    // test passes wire_ types instead.
    static AssetRecipe tryable (const juce::String& id, const juce::String& type = "plugin_effect")
    {
        AssetRecipe recipe { id };
        recipe.type = type;
        recipe.tryable = true;
        return recipe;
    }

    // The shared popup's content when it is a SelectApplicationPopup, otherwise nullptr, which the
    // close loop uses to see the popup gone.
    static SelectApplicationPopup* shownPopup()
    {
        return dynamic_cast<SelectApplicationPopup*> (PopupComponent::getInstance()->getContent());
    }
};

// Visibility follows tryable and not owned, and it is re-evaluated when ownership changes after
// the button was built.
TEST_F (TryButtonTest, ShownOnlyForTryableAssetsNotPurchased)
{
    const auto notTryable = addAsset ({ "n" });
    const auto owned = addAsset (tryable ("o"));
    owned->setOwned (true);
    const auto offered = addAsset (tryable ("t"));

    EXPECT_FALSE (TryButton (notTryable, *applications).getInnerButton().isVisible());
    EXPECT_FALSE (TryButton (owned, *applications).getInnerButton().isVisible());

    TryButton button (offered, *applications);
    EXPECT_TRUE (button.getInnerButton().isVisible());
    EXPECT_EQ (button.getInnerButton().getButtonText(), "Try");

    offered->setOwned (true);
    EXPECT_FALSE (button.getInnerButton().isVisible());
}

TEST_F (TryButtonTest, TryInstallsDisabledWhileRunningThenUninstalls)
{
    // The server holds the bundle download, so the install stays in progress while the button's
    // state is checked.
    serveStalledBundle ("t");
    const auto plugin = addAsset (tryable ("t"));
    TryButton button (plugin, *applications);

    button.click();
    EXPECT_TRUE (button.getInnerButton().isVisible());
    // While installing, the button stays visible with its old text but is disabled.
    EXPECT_FALSE (button.getInnerButton().isEnabled());
    EXPECT_EQ (button.getInnerButton().getButtonText(), "Try");

    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalling(); }));
    EXPECT_TRUE (button.getInnerButton().isEnabled());
    EXPECT_EQ (button.getInnerButton().getButtonText(), "uninstall");

    // A running host keeps the files until it has closed.
    processes->running = { "Arena" };
    button.click();
    // With a host process listed, the click opens the stop dialog instead of removing the files.
    auto& dialog = StopDialog::getInstance()->getView();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getOptions().message, "Please close Resolume in\norder to uninstall Asset t");
    EXPECT_TRUE (plugin->isInstalled (storeTarget7));

    processes->running.clear();
    // poll lets the dialog see that no host runs any more; only then does its button carry out the
    // removal.
    dialog.poll();
    dialog.getButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalled (storeTarget7); }));
    EXPECT_EQ (button.getInnerButton().getButtonText(), "Try");
    EXPECT_EQ (flashText(), "Uninstalled Asset t");
}

// A double-click sends two presses and only the first may act, so the second cannot undo what the
// first did; a press or key after the interval acts normally.
TEST_F (TryButtonTest, TheRepeatPressesOfADoubleClickDoNothingWhileALaterClickOrKeyActs)
{
    serveBundle ("t", "1.0");
    const auto plugin = addAsset (tryable ("t"));
    TryButton button (plugin, *applications);
    button.setSize (buttonWidth, buttonHeight);
    PointerClicks pointer (button);
    const auto installedNow = [&] { return ! plugin->isInstalling() && plugin->isInstalled (storeTarget7); };
    const auto removedNow = [&] { return ! plugin->isInstalling() && ! plugin->isInstalled (storeTarget7); };
    const auto start = juce::Time::currentTimeMillis();

    // One round: when its first press happens, what must hold after it, and the text the button
    // must then show.
    struct Step
    {
        juce::int64 firstPress;
        std::function<bool()> done;
        const char* label;
    };

    // The second round starts past the double-click interval of the first, so its first press
    // counts as a new click and removes what the first round installed.
    for (const auto& step : { Step { start, installedNow, "uninstall" },
                              Step { start + PointerClicks::pastDoubleClick(), removedNow, "Try" } })
    {
        pointer.clickAt (step.firstPress);
        ASSERT_TRUE (waitUntil (step.done)) << step.label;
        // Falls within the double-click interval of this round's first press, so the button must
        // ignore it.
        pointer.clickAt (step.firstPress + PointerClicks::withinDoubleClick());
        EXPECT_TRUE (step.done()) << "the second click undid the first, which left " << step.label;
        EXPECT_EQ (button.getInnerButton().getButtonText(), step.label);
    }

    // The return key right after the last double-click must act: it installs again, since the
    // second round left the asset removed.
    static_cast<juce::Component&> (button.getInnerButton()).keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (waitUntil (installedNow)) << "the key right after a double-click did nothing";
}

// The button is deleted while its stop dialog is open, and the files must still go when the
// dialog's button is pressed.
TEST_F (TryButtonTest, TheStopDialogRemovesTheAssetAlsoAfterTheButtonIsGone)
{
    serveBundle ("t", "1.0");
    const auto plugin = addAsset (tryable ("t"));
    auto button = std::make_unique<TryButton> (plugin, *applications);
    button->click();
    ASSERT_TRUE (waitUntil ([&] { return plugin->isInstalled (storeTarget7); }));

    processes->running = { "Arena" };
    button->click();
    button.reset();
    processes->running.clear();
    auto& dialog = StopDialog::getInstance()->getView();
    dialog.poll();
    dialog.getButton().triggerClick();

    ASSERT_TRUE (waitUntil ([&] { return ! plugin->isInstalled (storeTarget7); }));
}

// With no bundle for this platform and host, a click opens the select-application popup instead of
// installing. Its message names the supported host generations, and is empty when every scope is
// for another platform.
TEST_F (TryButtonTest, NoFittingBundleExplainsWhichHostTheAssetNeeds)
{
    struct Case
    {
        const char* name;
        juce::StringArray scopes;
        const char* message;
    };

    const Case cases[] = {
        { "generation 6 only", { storeTarget6 },
          "Asset six is only available for Resolume 6\n\nPlease install Resolume 6 and make sure you have selected Resolume 6 in the setttings." },
        { "both generations, other platform", { "resolume6_macOs", "resolume7_macOs" }, "" },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own asset id, so the first case's message reads Asset six.
        auto recipe = tryable (c.name == juce::String ("generation 6 only") ? "six" : "mac");
        recipe.scopes = c.scopes;
        const auto plugin = addAsset (recipe);
        TryButton button (plugin, *applications);

        button.click();

        auto* popup = shownPopup();
        ASSERT_NE (popup, nullptr) << c.name;
        EXPECT_EQ (popup->getTitleLabel().getText(), "EFFECT not avaiable") << c.name;
        EXPECT_EQ (popup->getMessageEditor().getText(), c.message) << c.name;
        EXPECT_FALSE (plugin->isInstalling()) << c.name;

        // At 800 x 600 the editor is 450 wide with 175 on either side, so it sits centred
        // horizontally.
        popup->setBounds (0, 0, 800, 600);
        EXPECT_EQ (popup->getMessageEditor().getBounds(), juce::Rectangle<int> (175, 250, 450, 95));
        popup->getCloseButton().triggerClick();
        // The popup must be gone before the next case, or shownPopup would find this case's
        // content.
        ASSERT_TRUE (waitUntil ([&] { return shownPopup() == nullptr; })) << c.name;
    }

    // makeMessage alone: two generations for this platform are joined with and in the first
    // sentence and with or in the advice, and the other platform's scope is left out.
    AssetRecipe both { "both" };
    both.scopes = { storeTarget6, storeTarget7, "resolume7_macOs" };
    EXPECT_EQ (SelectApplicationPopup::makeMessage (*addAsset (both)),
               "Asset both is only available for Resolume 6 and Resolume 7\n\nPlease install Resolume 6 or Resolume 7"
               " and make sure you have selected Resolume 6 or Resolume 7 in the setttings.");
}

// For wire_ assets whose minimum host is above the one in use, the buy and try buttons ask first.
// Anything not owned gets a purchase question, then a version question naming the action.
// Declining either starts nothing, and plugin_effect assets ask nothing.
TEST_F (TryButtonTest, WireAssetsOnAnOlderHostAskFirstAndDecliningChangesNothing)
{
    struct Case
    {
        const char* name;
        const char* type;
        bool owned;
        bool free;
        bool tryButton;
        // Fed to the prompter in order, one answer per box shown.
        std::deque<bool> answers;
        juce::StringArray titles;
        const char* action;   // in the version question; nullptr when none is asked
        bool proceeds;
    };

    const juce::String purchaseTitle = "Incompatible with Resolume 7.2";
    const juce::String versionTitle = "Incompatible with Resolume version 7.2.1";

    // Traced: purchase declined shows one box and stops; free assets still get the purchase
    // question, but the version question says download; an owned asset skips the purchase question
    // and is asked about install.
    const Case cases[] = {
        { "purchase declined", "wire_effect", false, false, false, { false }, { purchaseTitle }, nullptr, false },
        { "version declined", "wire_effect", false, false, false, { true, false }, { purchaseTitle, versionTitle }, "purchase", false },
        { "free version declined", "wire_effect", false, true, false, { true, false }, { purchaseTitle, versionTitle }, "download", false },
        { "install declined", "wire_effect", true, false, false, { false }, { versionTitle }, "install", false },
        { "try declined", "wire_effect", false, false, true, { true, false }, { purchaseTitle, versionTitle }, "try", false },
        { "try accepted", "wire_source", false, false, true, { true, true }, { purchaseTitle, versionTitle }, "try", true },
        { "plug-in asks nothing", "plugin_effect", false, false, false, {}, {}, nullptr, true },
    };

    // A purchase that goes ahead gets an order id back.
    server.on ("POST", ordersRoute, FakeReply::json (R"({"data": {"id": "ord_1"}})"));

    for (const auto& c : cases)
    {
        // The id ends with the case's index, w0 for the first, so each case has its own asset and
        // bundle.
        auto recipe = tryable (juce::String ("w") + juce::String (&c - cases), c.type);
        // Above the 7.2 named in the titles, so wire_ types trigger the questions.
        recipe.minimumHost = "7.4";
        recipe.price = c.free ? 0 : 499;
        serveBundle (recipe.id, "1.0");
        const auto plugin = addAsset (recipe);
        plugin->setOwned (c.owned);
        FakePrompter prompter;
        prompter.answers = c.answers;
        // Only requests made by this case count towards acted below.
        server.clearRequests();

        if (c.tryButton)
        {
            // A temporary button, destroyed at the end of the statement after its click.
            TryButton (plugin, *applications).click();
        }
        else
        {
            BuyButton button (plugin, *applications, orders);
            button.buttonClicked (&button.getInnerButton());
        }

        juce::StringArray titles;
        for (const auto& box : prompter.boxes)
            titles.add (box.title);
        EXPECT_EQ (titles, c.titles) << c.name;

        if (c.action != nullptr)
        {
            EXPECT_EQ (prompter.boxes.back().message,
                       "You are about to " + juce::String (c.action)
                           + " a Wire plugin. This plugin is supported from Resolume version 7.4.0 and up. This plugin will"
                             " not work correctly with your current version.\n\n Do you want to continue?") << c.name;
        }

        if (c.titles.contains (purchaseTitle))
        {
            EXPECT_EQ (prompter.boxes.front().message,
                       "You are about to purchase a Wire plugin. Wire plugins are supported by Resolume 7.4 and up. This"
                       " plugin will not work with your current version.\n\n Do you want to continue?") << c.name;
        }

        // Any started install, busy order or request counts as having acted.
        const auto acted = plugin->isInstalling() || orders.isBusy() || server.requestCount() > 0;
        EXPECT_EQ (acted, c.proceeds) << c.name;

        // Lets a case that went ahead finish, then closes its order so the next case starts with
        // idle orders.
        waitUntil ([&] { return ! plugin->isInstalling() && ! orders.isBusy(); });
        orders.closeOrder ({});
    }
}
}
