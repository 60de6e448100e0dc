/*
 * Fixture for account page tests. SetUp points the API and pages addresses at a local fake server
 * and sends analytics to a loopback port with no listener. It clears the access token and stored
 * account settings, stubs the store, asset and logout endpoints, and builds a plugin manager, a
 * user with a fake keyring, and an application manager that sees no running processes. TearDown
 * pumps pending messages, then releases them in reverse order. The other members sign in through
 * the fake token endpoint, fake installed host programs with preference files, drive buttons and
 * text fields, count requests and save checked pictures.
 */
#include "tests/views/AccountTestSupport.h"

#include "platform/ProcessFinder.h"
#include "platform/SpecialFolders.h"
#include "service/AccessToken.h"
#include "service/ServiceConfig.h"
#include "service/Settings.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zentrova::test
{
namespace
{
// Each entry is a folder name in Documents and the major version that host writes. clearHosts
// deletes all four folders whether or not a test wrote them.
const HostFile knownHosts[] = { { "Resolume Arena", 7 }, { "Resolume Avenue", 7 }, { "Resolume Arena 6", 6 }, { "Resolume Avenue 6", 6 } };

// Every settings key a signed-in session may leave. SetUp removes each one, so a test starts
// signed out whatever an earlier test stored.
const char* const accountKeys[] = { Settings::firstNameKey, Settings::lastNameKey, Settings::emailKey, Settings::tokenKey,
                                    Settings::expiresAtKey, Settings::refreshTokenKey, Settings::activeApplicationKey,
                                    Settings::advancedFeaturesKey, Settings::footagePathKey };

/** No host program ever runs in these tests. */
class NoProcesses : public ProcessFinder
{
public:
    bool isProcessRunning (const juce::String&) const override { return false; }
};
}

void AccountPagesTest::SetUp()
{
    LookAndFeelTest::SetUp();
    setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
    setenv ("ZENTROVA_PAGES_URL", server.url().c_str(), 1);
    setenv ("ZENTROVA_WEB_URL", testWebSite, 1);
    // The port has no listener, so analytics requests reach no server.
    setenv ("ZENTROVA_ANALYTICS_URL", ("http://127.0.0.1:" + std::to_string (unusedLoopbackPort()) + "/batch").c_str(), 1);
    // Reloads only after every setenv, so the configuration picks up all four addresses together.
    ServiceConfig::reloadFromEnvironment();
    AccessToken::set ({});

    for (const auto* key : accountKeys)
        Settings::getInstance()->getProperties()->removeValue (key);

    server.on ("GET", "/v1/user/store", FakeReply::json (R"({"data": []})"));
    server.on ("GET", "/v4/assets", FakeReply::json (R"({"data": []})"));
    server.on ("POST", logoutPath, FakeReply::json ("{}"));

    clearHosts();
    plugins = std::make_shared<PluginManager>();
    user = std::make_shared<User> (plugins, std::make_unique<FakeKeyring>());
    applications = std::make_unique<ApplicationManager> (std::make_shared<NoProcesses>(), nullptr, nullptr);
    applications->scan();
}

void AccountPagesTest::TearDown()
{
    // Pumping first lets queued callbacks that still use the managers run before they go. The user
    // is released before the plugin manager it was built with.
    pumpMessages();
    applications.reset();
    user.reset();
    plugins.reset();
    AccessToken::set ({});
    clearHosts();
    LookAndFeelTest::TearDown();
}

void AccountPagesTest::serveSignIn (const std::string& email)
{
    // The grant carries the fixture's accessToken and echoes the address back as the user's email.
    // The route must be set before login, as signIn does.
    server.on ("POST", tokenPath,
               FakeReply::json (std::string (R"({"access_token": ")") + accessToken
                                + R"(", "refresh_token": "refresh-1", "expires_in": 3600, "user": {"first_name": "Ann", "email": ")"
                                + email + R"("}})"));
}

void AccountPagesTest::signIn (const std::string& email)
{
    serveSignIn (email);
    user->login (email, "secret");
    ASSERT_TRUE (waitUntil ([&] { return user->isSignedIn() && ! user->isLoggingIn(); }));
}

void AccountPagesTest::clearHosts()
{
    for (const auto& host : knownHosts)
        SpecialFolders::getDocumentsFolder().getChildFile (host.folder).deleteRecursively();
}

void AccountPagesTest::scanHosts (const std::vector<HostFile>& hosts)
{
    clearHosts();

    for (const auto& host : hosts)
    {
        // The file lands in <Documents>/<folder>/Preferences/config.xml. Its versionInfo names the
        // folder and its major version, with minor, micro and revision fixed at 2, 3 and 45.
        const auto file = SpecialFolders::getDocumentsFolder().getChildFile (host.folder).getChildFile ("Preferences/config.xml");
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<?xml version=\"1.0\"?>\n<config><versionInfo name=\"" + juce::String (host.folder)
                              + "\" majorVersion=\"" + juce::String (host.majorVersion)
                              + "\" minorVersion=\"2\" microVersion=\"3\" revision=\"45\"/></config>\n");
    }

    // A fresh manager is needed because the one from SetUp scanned Documents before these files
    // existed.
    applications = std::make_unique<ApplicationManager> (std::make_shared<NoProcesses>(), nullptr, nullptr);
    applications->scan();
}

void AccountPagesTest::click (juce::Button& button)
{
    struct Witness : juce::Button::Listener
    {
        void buttonClicked (juce::Button*) override { clicked = true; }
        bool clicked = false;
    } witness;

    // A click may close the panel that holds the button, and the button with it.
    const juce::Component::SafePointer<juce::Button> safe (&button);
    const auto text = button.getButtonText();
    button.addListener (&witness);
    button.triggerClick();
    // triggerClick delivers the click through the message loop, so the test waits for the witness.
    // The button text read beforehand labels a failure even if the button is gone by then.
    EXPECT_TRUE (waitUntil ([&] { return witness.clicked; })) << text;

    if (safe != nullptr)
        safe->removeListener (&witness);
}

void AccountPagesTest::pressReturn (juce::TextEditor& field)
{
    struct Witness : juce::TextEditor::Listener
    {
        void textEditorReturnKeyPressed (juce::TextEditor&) override { pressed = true; }
        bool pressed = false;
    } witness;

    field.addListener (&witness);
    // keyPressed is called directly, so the field needs no keyboard focus. The witness shows the
    // editor passed Return on to its listeners.
    field.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (waitUntil ([&] { return witness.pressed; }));
    field.removeListener (&witness);
}

size_t AccountPagesTest::countRequests (const std::string& method, const std::string& path) const
{
    size_t count = 0;

    for (const auto& request : server.requests())
        count += request.method == method && request.path == path ? 1 : 0;

    return count;
}

juce::Image AccountPagesTest::shoot (juce::Component& component, const juce::String& name)
{
    auto picture = render (component);
    saveToGallery (picture, name);
    // More than 20 pixels unlike the background count as drawn. A blank picture fails the test but
    // is still saved and returned.
    EXPECT_GT (countNonBackgroundPixels (picture), 20) << name << " is blank";
    return picture;
}
}
