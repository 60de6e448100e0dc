#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/PluginManager.h"
#include "catalogue/User.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FakeSystemBrowser.h"
#include "tests/ui/UiTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace zentrova::test
{
/** The fake store's web site: its domain is the store's own in checkout. */
constexpr const char* testWebSite = "https://zentrova.test";

/** A host preference file the application manager finds in Documents. */
struct HostFile
{
    const char* folder;
    int majorVersion;
};

/** A store on 127.0.0.1, a signed-out user and a recording browser, with the program's look and
    feel; analytics go nowhere. Sign-in helpers answer through the fake store. */
class AccountPagesTest : public LookAndFeelTest
{
protected:
    static constexpr const char* tokenPath = "/v1/desktop/token";
    static constexpr const char* logoutPath = "/v1/user/logout";
    static constexpr const char* accessToken = "access-token-5e1d";

    void SetUp() override;
    void TearDown() override;

    /** The token endpoint answers with a grant for the address. */
    void serveSignIn (const std::string& email);
    /** Signs the user in through the fake store and waits until it is done. */
    void signIn (const std::string& email);

    /** Writes the hosts' preference files and scans them into a fresh application manager. */
    void scanHosts (const std::vector<HostFile>& hosts);
    static void clearHosts();

    /** Clicks the button as the user would and returns once the click has been handled. */
    static void click (juce::Button& button);

    /** Presses Return in the field and returns once the field has told its listeners. */
    static void pressReturn (juce::TextEditor& field);

    size_t countRequests (const std::string& method, const std::string& path) const;

    /** A picture of the component into the gallery, checked to be more than background. */
    juce::Image shoot (juce::Component& component, const juce::String& name);

    FakeServer server;
    FakeSystemBrowser browser;
    std::shared_ptr<PluginManager> plugins;
    std::shared_ptr<User> user;
    std::unique_ptr<ApplicationManager> applications;
};
}
