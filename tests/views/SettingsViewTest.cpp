/*
 * Checks the settings page against scanned hosts, the settings singleton, a fake folder chooser
 * and the fake web server. Tests arrange hosts and stored settings first, then build the view, and
 * build a fresh view after every rescan. Each test drives a control by clicking it or pressing
 * Return. It then reads the effect back from the stored properties, the application manager, the
 * signed-in user, the requests the server received, the browser stub or the rendered pixels.
 */
#include "platform/SpecialFolders.h"
#include "service/Settings.h"
#include "tests/support/FakeFolderChooser.h"
#include "tests/support/LoginForm.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "tests/views/AccountTestSupport.h"
#include "ui/FlashMessage.h"
#include "views/SettingsView.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::HostFile;
using zentrova::test::waitUntil;

// Host files named with their major version; the host chooser shows one tile per major version,
// fetched as 6 or 7.
const HostFile arena7 { "Resolume Arena", 7 };
const HostFile avenue7 { "Resolume Avenue", 7 };
const HostFile arena6 { "Resolume Arena 6", 6 };
const HostFile avenue6 { "Resolume Avenue 6", 6 };

// Reaches the settings singleton's properties file, where the tests read back what the view wrote.
juce::PropertiesFile& settings() { return *Settings::getInstance()->getProperties(); }

class SettingsViewTest : public zentrova::test::AccountPagesTest
{
protected:
    // The view is destroyed before the base fixture's teardown runs.
    void TearDown() override
    {
        view.reset();
        AccountPagesTest::TearDown();
    }

    void makeView()
    {
        // The chooser is shared so the test can keep setting its answer and reading the titles and
        // folders it was asked with; 900x760 is the layout all bounds below assume.
        view = std::make_unique<SettingsView> (*applications, user, chooser, nullptr);
        view->setSize (900, 760);
    }

    /** Whether the host chooser draws any heading in its heading strip. */
    bool drawsHeading()
    {
        // Renders the host chooser alone and counts pixels brighter than 0.8 in the 20x30 strip at
        // x = 50, y = 0; a single such pixel counts as a drawn heading.
        auto& chooserView = view->getHostChooser();
        const auto picture = zentrova::test::render (chooserView);
        return zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getBrightness() > 0.8f; }, { 50, 0, 20, 30 }) > 0;
    }

    std::shared_ptr<FakeFolderChooser> chooser = std::make_shared<FakeFolderChooser>();
    std::unique_ptr<SettingsView> view;
};
}

TEST_F (SettingsViewTest, TheAdvancedSwitchWritesItsSettingBothWays)
{
    // Stored before the view is built, so the switch starts on.
    settings().setValue (Settings::advancedFeaturesKey, true);
    makeView();
    auto& toggle = view->getAdvancedToggle();
    EXPECT_TRUE (toggle.getToggleState());

    // Each click flips the switch. The default passed to getBoolValue is the opposite of the
    // expected value, so a key the view never wrote fails the check.
    for (const auto expected : { false, true, false })
    {
        click (toggle);
        EXPECT_EQ (settings().getBoolValue (Settings::advancedFeaturesKey, ! expected), expected);
    }
}

TEST_F (SettingsViewTest, BesideTheAdvancedSwitchANoteSaysTheEditorAppearsAfterARestart)
{
    makeView();
    // As narrow as the page gets: the main window's least width less the sidebar's.
    view->setSize (660, 760);
    const auto& note = view->getRestartNote();
    EXPECT_TRUE (note.isVisible());
    EXPECT_EQ (note.getText(), "The shader editor appears in the sidebar after a restart.");
    EXPECT_EQ (view->getAdvancedToggle().getButtonText(), "Advanced features");
    EXPECT_EQ (view->getHelpLink().getText(), "What's this?");

    const auto bounds = note.getBounds();
    EXPECT_EQ (bounds.getY(), view->getHelpLink().getY()) << "on the switch's own lines, beside its help link";
    EXPECT_FALSE (bounds.intersects (view->getAdvancedToggle().getBounds()));
    EXPECT_FALSE (bounds.intersects (view->getHelpLink().getBounds()));
    // Measures the text in the note's own font against its width, so a truncated note fails.
    EXPECT_LE (note.getFont().getStringWidthFloat (note.getText()), (float) bounds.getWidth()) << "the whole note shows";

    const auto picture = zentrova::test::render (*view);
    // At least one pixel brighter than 0.5 inside the note's bounds shows that the note is
    // actually painted.
    EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getBrightness() > 0.5f; }, bounds), 0);
}

TEST_F (SettingsViewTest, TheFootageFolderChangesOnlyWhenChosen)
{
    makeView();
    const auto documents = SpecialFolders::getDocumentsFolder().getFullPathName();
    EXPECT_EQ (view->getFootageButton().getText(), documents);

    const auto chosen = zentrova::test::makeTempFolder ("footage");
    chooser->answer = chosen;
    click (view->getFootageButton());
    // The chooser may answer after the click returns, so the test waits until it has recorded its
    // first call.
    ASSERT_TRUE (waitUntil ([&] { return chooser->titles.size() == 1; }));
    EXPECT_EQ (chooser->titles[0], "Footage storage...");
    EXPECT_EQ (chooser->initialFolders[0], documents);
    EXPECT_EQ (settings().getValue (Settings::footagePathKey), chosen.getFullPathName());
    EXPECT_EQ (view->getFootageButton().getText(), chosen.getFullPathName());

    // Cancelled: nothing changes, and the chooser still starts in Documents.
    chooser->answer.reset();
    click (view->getFootageButton());
    ASSERT_TRUE (waitUntil ([&] { return chooser->titles.size() == 2; }));
    EXPECT_EQ (chooser->initialFolders[1], documents);
    EXPECT_EQ (settings().getValue (Settings::footagePathKey), chosen.getFullPathName());
    EXPECT_EQ (view->getFootageButton().getText(), chosen.getFullPathName());
}

TEST_F (SettingsViewTest, HostTilesAndHeadingFollowTheHostsFound)
{
    struct Case
    {
        std::vector<HostFile> hosts;
        const char* tile6;   // the host each tile stands for, empty for no tile
        const char* tile7;
        bool heading;
    };

    // No host: no tiles, heading drawn. Only arena7: a single tile at the first position, no
    // heading. arena6 and arena7: both tiles, heading drawn. All four hosts: still only the arena
    // tiles, and no heading.
    const Case cases[] = {
        { {}, "", "", true },
        { { arena7 }, "", "arena", false },
        { { arena6, arena7 }, "arena6", "arena", true },
        { { arena7, avenue7, avenue6, arena6 }, "arena6", "arena", false },
    };

    for (const auto& c : cases)
    {
        view.reset();
        scanHosts (c.hosts);
        makeView();

        auto& hostChooser = view->getHostChooser();
        const auto* tile6 = hostChooser.getTile (6);
        const auto* tile7 = hostChooser.getTile (7);
        EXPECT_EQ (tile6 != nullptr ? tile6->getName() : juce::String(), c.tile6) << c.hosts.size();
        EXPECT_EQ (tile7 != nullptr ? tile7->getName() : juce::String(), c.tile7) << c.hosts.size();

        if (tile6 != nullptr && tile7 != nullptr)
        {
            // The second tile starts at 271 = 70 + 181 + 20, one tile width plus a 20 px gap after
            // the first.
            EXPECT_EQ (tile6->getBounds(), juce::Rectangle<int> (70, 0, 181, 210));
            EXPECT_EQ (tile7->getBounds(), juce::Rectangle<int> (271, 0, 181, 210));
        }
        else if (const auto* only = tile6 != nullptr ? tile6 : tile7)
        {
            EXPECT_EQ (only->getBounds(), juce::Rectangle<int> (70, 0, 181, 210));
        }

        EXPECT_EQ (drawsHeading(), c.heading) << c.hosts.size();
    }
}

TEST_F (SettingsViewTest, AHostTileMakesItsHostActive)
{
    scanHosts ({ arena6, arena7 });
    makeView();
    auto* tile6 = view->getHostChooser().getTile (6);
    auto* tile7 = view->getHostChooser().getTile (7);
    ASSERT_TRUE (tile6 != nullptr && tile7 != nullptr);
    // Both tiles start off while no host has been chosen.
    EXPECT_FALSE (tile6->getToggleState() || tile7->getToggleState());

    // Clicking tile6 twice checks that a repeated click keeps it active rather than toggling it
    // off.
    for (auto* tile : { tile7, tile6, tile6 })
    {
        click (*tile);
        EXPECT_EQ (settings().getValue (Settings::activeApplicationKey), tile->getName());
        EXPECT_EQ (applications->getActiveName(), tile->getName());
        EXPECT_TRUE (tile->getToggleState());
        EXPECT_FALSE ((tile == tile6 ? tile7 : tile6)->getToggleState());
    }

    // Clearing the active host from outside the view turns both tiles off.
    applications->setActiveApplication (nullptr);
    EXPECT_FALSE (tile6->getToggleState() || tile7->getToggleState());
}

TEST_F (SettingsViewTest, ReturnSignsInOnlyFromThePasswordField)
{
    serveSignIn ("ann@example.com");
    makeView();
    auto& box = view->getAccountBox();
    box.getEmailField().setText ("ann@example.com");
    box.getPasswordField().setText ("p&ss word");

    // Return in the email field must neither start a sign-in nor send a token request.
    pressReturn (box.getEmailField());
    EXPECT_FALSE (user->isLoggingIn());
    EXPECT_EQ (countRequests ("POST", tokenPath), 0u);

    pressReturn (box.getPasswordField());
    ASSERT_TRUE (waitUntil ([&] { return user->isSignedIn(); }));
    ASSERT_EQ (countRequests ("POST", tokenPath), 1u);
    // The password contains an ampersand and a space, both characters that a form body must
    // escape, and the posted form must still match the expected one.
    EXPECT_EQ (server.requests().front().form, zentrova::test::expectedLoginForm ("ann@example.com", "p&ss word"));

    // Signed in: the address instead of the fields, and no password left behind.
    EXPECT_FALSE (box.getEmailField().isVisible() || box.getPasswordField().isVisible() || box.getSignInButton().isVisible());
    EXPECT_TRUE (box.getSignOutButton().isVisible() && box.getAccountLink().isVisible());
    EXPECT_EQ (box.getPasswordField().getText(), "");

    click (box.getSignOutButton());
    ASSERT_TRUE (waitUntil ([&] { return ! user->isSignedIn(); }));
    EXPECT_TRUE (box.getEmailField().isVisible() && box.getPasswordField().isVisible() && box.getSignInButton().isVisible());
    EXPECT_FALSE (box.getSignOutButton().isVisible());
    EXPECT_EQ (box.getSignInButton().getButtonText(), "Sign in");
}

TEST_F (SettingsViewTest, ASignInInFlightSaysWorkAndAFailureFlashesItsMessage)
{
    zentrova::test::ReplyGate gate;
    // The server holds a 401 reply carrying a message until the test opens the gate, so the
    // in-flight state can be inspected.
    server.on ("POST", tokenPath, gate.hold (FakeReply::json (R"({"message": "Wrong password.", "code": "bad"})", 401)));
    makeView();
    auto& box = view->getAccountBox();
    box.getEmailField().setText ("ann@example.com");
    box.getPasswordField().setText ("wrong");
    click (box.getSignInButton());
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived.load(); }));
    // While the request is held, the button shows its working text and the fields stay visible.
    EXPECT_EQ (box.getSignInButton().getButtonText(), "WORK..");
    EXPECT_TRUE (box.getEmailField().isVisible());
    gate.open();

    ASSERT_TRUE (waitUntil ([&] { return ! user->isLoggingIn(); }));
    // The failure's message from the reply body ends up in the flash banner.
    ASSERT_TRUE (waitUntil ([] { return FlashMessage::getInstance()->getBanner().getText() == "Wrong password."; }));
    EXPECT_EQ (box.getSignInButton().getButtonText(), "Sign in");
    EXPECT_EQ (box.getEmailField().getText(), "ann@example.com");
    // After a failure, both fields keep what the user typed.
    EXPECT_EQ (box.getPasswordField().getText(), "wrong");
}

TEST_F (SettingsViewTest, LinksOpenTheStoresPagesInTheUsersBrowser)
{
    makeView();
    // Each link is paired with the path that is appended to the test web site; clicking them in
    // order must open the same URLs in the same order.
    const std::pair<juce::Button*, const char*> links[] = {
        { view->getLink ("about"), "/about" },
        { view->getLink ("contact"), "/contact" },
        { view->getLink ("EULA"), "/eula" },
        { view->getLink ("terms of use"), "/terms" },
        { view->getLink ("privacy"), "/privacypolicy" },
        { &view->getHelpLink(), "/advanced-features" },
        { &view->getAccountBox().getForgotLink(), "/password/lost" },
        { &view->getAccountBox().getAccountLink(), "/account" },
    };

    juce::StringArray expected;
    for (const auto& [button, path] : links)
    {
        ASSERT_NE (button, nullptr) << path;
        click (*button);
        expected.add (juce::String (zentrova::test::testWebSite) + path);
    }

    EXPECT_EQ (browser.opened, expected);
    EXPECT_EQ (view->getCheckButton().getCommandID(), 300);
}

TEST_F (SettingsViewTest, Gallery)
{
    scanHosts ({ arena6, arena7 });
    applications->setActiveApplication (applications->getApplication ("arena"));
    makeView();
    view->getAccountBox().getEmailField().setText ("ann@example.com");
    shoot (*view, "settings-signed-out");

    signIn ("ann@example.com");
    // shoot also returns the rendered image, so its pixels can be checked here.
    const auto picture = shoot (*view, "settings-signed-in");
    // The signed-in address is drawn in its orange.
    EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return zentrova::test::isNear (c, juce::Colour (0xffea946a), 30); },
                                            { 70, 385 + 5, 300, 30 }),
               10);

    view.reset();
    // An empty scan gives the page with no host tiles.
    scanHosts ({});
    makeView();
    shoot (*view, "settings-no-host");
}
