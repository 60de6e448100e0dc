/*
 * Helpers shared by the application tests. BreadcrumbTrail starts crash reporting against a
 * loopback port that nothing listens on, so reports stay in a temporary folder; each read captures
 * a fresh report and takes the breadcrumbs from the newest one. FakeStore points the service
 * addresses at its own fake server through environment variables and a config reload, then undoes
 * both when destroyed. Analytics always go to one server that lives for the whole binary. The free
 * functions reset the sign-in, switch the advanced features and list the chosen sidebar items.
 */
#include "tests/app/AppTestSupport.h"

#include "app/Sidebar.h"
#include "platform/SpecialFolders.h"
#include "service/AccessToken.h"
#include "service/CrashReporting.h"
#include "service/ServiceConfig.h"
#include "service/Settings.h"
#include "tests/support/JuceGtest.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zentrova::test
{
namespace
{
constexpr const char* captureType = "Trail";
constexpr const char* analyticsPath = "/batch";

/** One measurement endpoint for the whole binary: the analytics front reads its address once. */
FakeServer& analyticsServer()
{
    // Built on first use and kept until the binary ends, so every FakeStore hands out the same
    // address.
    static FakeServer server;
    // The lambda runs once, at the first call, so the route is registered a single time however
    // often this is called.
    static const bool routed = [] { server.on ("POST", analyticsPath, FakeReply::text ("", "image/gif")); return true; }();
    juce::ignoreUnused (routed);
    return server;
}

/** The breadcrumbs of the newest report in the folder. */
juce::StringArray breadcrumbsOfNewestReport (const juce::File& database)
{
    // Only the folder itself is searched, not its subfolders.
    auto files = database.findChildFiles (juce::File::findFiles, false, "*.envelope");
    juce::File newest;

    // With ">=" a file with the same time as the newest so far replaces it. On an empty folder,
    // newest stays the default File.
    for (const auto& file : files)
        if (newest == juce::File() || file.getLastModificationTime() >= newest.getLastModificationTime())
            newest = file;

    juce::StringArray crumbs;
    // The third line of the newest report is parsed as the event that holds the breadcrumbs.
    const auto event = juce::JSON::parse (juce::StringArray::fromLines (newest.loadFileAsString().trimEnd())[2]);

    if (const auto* trail = event["breadcrumbs"].getArray())
        for (const auto& crumb : *trail)
            crumbs.add (crumb["category"].toString() + ": " + crumb["message"].toString());

    // Every report is deleted, so the next read finds only the report it captures itself.
    for (const auto& file : files)
        file.deleteFile();

    return crumbs;
}
}

BreadcrumbTrail::BreadcrumbTrail() : database (makeTempFolder ("breadcrumbs"))
{
    // Nothing takes the reports at this port, so they stay in the database folder, where read()
    // finds them.
    const auto deadService = "http://key@127.0.0.1:" + juce::String (unusedLoopbackPort()) + "/3";
    const auto error = startCrashReporter ({ "Zentrova@1.0.103", deadService, ZENTROVA_CRASH_HANDLER_PATH,
                                             database.getFullPathName() });
    EXPECT_EQ (error, "");
}

BreadcrumbTrail::~BreadcrumbTrail()
{
    // Stops reporting so that the next trail can start it again with its own folder.
    shutdownCrashReporting();
}

juce::StringArray BreadcrumbTrail::read() const
{
    // Capturing a report makes the newest file carry every breadcrumb left so far.
    captureException (captureType, "read the trail");
    return breadcrumbsOfNewestReport (database);
}

juce::StringArray BreadcrumbTrail::readNew()
{
    auto crumbs = read();
    // If the last call returned 3 and this read gives 5, the first 3 are dropped, 2 are returned
    // and seen becomes 5.
    crumbs.removeRange (0, seen);
    seen += crumbs.size();
    return crumbs;
}

FakeStore::FakeStore()
{
    setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
    setenv ("ZENTROVA_PAGES_URL", server.url().c_str(), 1);
    setenv ("ZENTROVA_ANALYTICS_URL", (analyticsServer().url() + analyticsPath).c_str(), 1);
    // An empty crash address sends no crash reports anywhere.
    setenv ("ZENTROVA_CRASH_DSN", "", 1);
    // Must come after the setenv calls, since the config reads the environment only when reloaded.
    ServiceConfig::reloadFromEnvironment();

    server.on ("GET", storePath, FakeReply::json (R"({"data": []})"));
    server.on ("GET", profilePath, FakeReply::json (R"({"first_name": "Ann", "email": "ann@example.com"})"));
    server.on ("POST", statsPath, FakeReply::json ("{}"));
    server.on ("POST", logoutPath, FakeReply::json ("{}"));
}

FakeStore::~FakeStore()
{
    // Unsetting all four and reloading sends later tests back to the default addresses.
    for (const auto* variable : { "ZENTROVA_API_URL", "ZENTROVA_PAGES_URL", "ZENTROVA_ANALYTICS_URL", "ZENTROVA_CRASH_DSN" })
        unsetenv (variable);

    ServiceConfig::reloadFromEnvironment();
}

size_t FakeStore::countRequests (const std::string& method, const std::string& path) const
{
    size_t count = 0;

    for (const auto& request : server.requests())
        count += request.method == method && request.path == path ? 1 : 0;

    return count;
}

juce::String FakeStore::analyticsHits() const
{
    juce::String hits;

    // The analytics server is shared by the binary and never cleared here, so hits sent by earlier
    // tests are included too.
    for (const auto& request : analyticsServer().requests())
            hits << juce::URL::removeEscapeChars (juce::String::fromUTF8 (request.body.data(), (int) request.body.size())) << "\n";

    return hits;
}

void forgetSignIn()
{
    for (const auto* key : { Settings::firstNameKey, Settings::lastNameKey, Settings::emailKey, Settings::tokenKey,
                             Settings::expiresAtKey, Settings::refreshTokenKey })
        Settings::getInstance()->getProperties()->removeValue (key);

    // The settings keys alone do not clear the token; this clears it as well.
    AccessToken::set ({});
}

void setAdvancedFeatures (bool enabled)
{
    Settings::getInstance()->getProperties()->setValue (Settings::advancedFeaturesKey, enabled);
    const auto playground = SpecialFolders::getDocumentsFolder().getChildFile ("Zentrova").getChildFile ("playground.txt");

    // The file's presence is what adds "Playground", so it is created or removed along with the
    // flag.
    if (enabled)
        playground.create();
    else
        playground.deleteFile();
}

juce::String chosenItems (const Sidebar& sidebar)
{
    juce::StringArray names;

    for (int i = 0; i < sidebar.getNumItems(); ++i)
        if (sidebar.getItem (i)->isSelected())
            names.add (sidebar.getItem (i)->getName());

    return names.joinIntoString (",");
}
}
