/*
 * Builds the fake store that the store UI tests run against. Recipes become the catalogue's JSON,
 * bundle archives are served from the fake server, and the fixture wires the environment, token,
 * host configs and application manager together. SetUp points the service config at the fake
 * server before anything reads it. TearDown undoes that state, so no install, token or flash
 * message carries into the next test. Flash messages run on a clock held here, which
 * clearFlashMessages moves forward an hour at a time to expire what is queued.
 */
#include "tests/ui/StoreTestSupport.h"

#include "service/AccessToken.h"
#include "service/ServiceConfig.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"
#include "ui/FlashMessage.h"
#include "ui/StopDialog.h"

#include <cstdlib>

namespace zentrova::test
{
juce::var makeAssetJson (const AssetRecipe& recipe, const juce::String& baseUrl)
{
    // The DynamicObject is reference-counted by the var that wraps it at the end.
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", recipe.id);
    object->setProperty ("name", recipe.name.isNotEmpty() ? recipe.name : "Asset " + recipe.id);
    object->setProperty ("slug", "asset-" + recipe.id);
    object->setProperty ("type", recipe.type);
    // The display type is the text after the first underscore, upper-cased, so "plugin_effect"
    // gives "EFFECT".
    object->setProperty ("type_display", recipe.type.fromFirstOccurrenceOf ("_", false, false).toUpperCase());
    object->setProperty ("price", recipe.price);
    object->setProperty ("description", recipe.description);
    object->setProperty ("is_tryable", recipe.tryable);
    object->setProperty ("category", recipe.category);
    // The sort key is written as a string, not a number.
    object->setProperty ("sort", juce::String (recipe.sort));
    object->setProperty ("created_at", recipe.createdAtSeconds);
    object->setProperty ("thumbnail", recipe.thumbnail);
    object->setProperty ("sprite", recipe.sprite);

    auto* author = new juce::DynamicObject();
    author->setProperty ("name", recipe.author);
    object->setProperty ("author", juce::var (author));

    juce::Array<juce::var> tags;
    for (const auto& tag : recipe.tags)
        tags.add (tag);
    object->setProperty ("tags", tags);

    juce::Array<juce::var> bundles;
    // Makes one bundle per version, each with every scope and the same minimum host. Its URL
    // matches the route serveBundle registers for that id and version.
    for (const auto& version : recipe.versions)
    {
        auto* bundle = new juce::DynamicObject();
        bundle->setProperty ("version", version);
        juce::Array<juce::var> scopes;
        for (const auto& scope : recipe.scopes)
            scopes.add (scope);
        bundle->setProperty ("scopes", scopes);
        bundle->setProperty ("deployment_target", recipe.minimumHost);
        bundle->setProperty ("url", baseUrl + "/bundles/" + recipe.id + "/" + version);
        bundles.add (juce::var (bundle));
    }
    object->setProperty ("bundels", bundles);
    return juce::var (object);
}

std::string makeCatalogueReply (const std::vector<AssetRecipe>& recipes, const juce::String& baseUrl)
{
    juce::Array<juce::var> data;
    for (const auto& recipe : recipes)
        data.add (makeAssetJson (recipe, baseUrl));

    auto* reply = new juce::DynamicObject();
    reply->setProperty ("data", data);
    // Wraps the assets as {"data": [...]} and writes them on one line.
    return juce::JSON::toString (juce::var (reply), true).toStdString();
}

void StoreTest::SetUp()
{
    LookAndFeelTest::SetUp();
    clearInstallState();
    // The service URLs must be in the environment before reloadFromEnvironment reads them.
    setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
    // Analytics that the pages send (the host popup logs its message) go nowhere.
    setenv ("ZENTROVA_ANALYTICS_URL", ("http://127.0.0.1:" + std::to_string (unusedLoopbackPort()) + "/batch").c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    AccessToken::set (token);

    // Each test reads only its own messages, which stay up until the next test.
    clearFlashMessages();

    // Both host config files must exist before scan() so that both hosts are found. Arena 7 is
    // then made active.
    writeHostConfig ("Resolume Arena", hostConfigXml (7));
    writeHostConfig ("Resolume Arena 6", hostConfigXml (6));
    applications = std::make_unique<ApplicationManager> (processes, saveDialog, revealer);
    applications->scan();
    activateHost (7);
}

void StoreTest::TearDown()
{
    // Hides any stop dialog a test left visible before the pending messages are pumped.
    if (auto* dialog = StopDialog::getInstance())
        dialog->getView().setVisible (false);

    pumpMessages();
    clearFlashMessages();
    // Restores the real clock that clearFlashMessages replaced.
    FlashMessage::getInstance()->setClock ([] { return juce::Time::currentTimeMillis(); });
    AccessToken::set ({});
    // The application manager is released before the install state is cleared.
    applications.reset();
    clearInstallState();
    LookAndFeelTest::TearDown();
}

namespace
{
/** The flash messages' time while a store test runs: it stands still unless a test moves it. */
juce::int64 flashTime = 0;
// One hour in milliseconds, the step clearFlashMessages moves the clock by.
constexpr juce::int64 flashTimeJump = 3600 * 1000;
}

void StoreTest::clearFlashMessages()
{
    auto* flash = FlashMessage::getInstance();
    // Installs the held clock first, so time moves only when the loop below advances it.
    flash->setClock ([] { return flashTime; });

    // Each pass jumps the clock and waits until the queue shrinks. A failed wait returns from the
    // function through ASSERT_TRUE. flashTime is never reset, so it only grows from test to test.
    while (flash->getNumQueued() > 0)
    {
        const auto queued = flash->getNumQueued();
        flashTime += flashTimeJump;
        ASSERT_TRUE (waitUntil ([&] { return flash->getNumQueued() < queued; }));
    }
}

void StoreTest::activateHost (int majorVersion)
{
    // 7 and 6 map to the two scanned hosts. Any other number looks up an empty name.
    const auto name = majorVersion == 7 ? "arena" : majorVersion == 6 ? "arena6" : "";
    applications->setActiveApplication (applications->getApplication (name));
}

std::shared_ptr<Plugin> StoreTest::addAsset (const AssetRecipe& recipe)
{
    // getOrCreatePlugin returns a pair whose first member is the plugin. Parsing with the server's
    // URL points its bundle downloads at the fake server.
    auto plugin = catalogue.getOrCreatePlugin (recipe.id).first;
    plugin->parse (makeAssetJson (recipe, server.url()));
    return plugin;
}

FakeReply StoreTest::bundleArchive (const juce::String& id)
{
    const auto folder = "Asset" + id + "/";
    // The archive holds a folder entry and an 8000-byte Asset.dll made of "fx" repeated 4000
    // times.
    return FakeReply::text (bytesOf (makeZip ({ { folder, "" }, { folder + "Asset.dll", juce::String::repeatedString ("fx", 4000) } })),
                            "application/zip");
}

void StoreTest::serveBundle (const juce::String& id, const juce::String& version, FakeReply reply)
{
    server.on ("GET", ("/bundles/" + id + "/" + version).toStdString(), std::move (reply));
}

void StoreTest::serveBundle (const juce::String& id, const juce::String& version)
{
    serveBundle (id, version, bundleArchive (id));
}

void StoreTest::serveStalledBundle (const juce::String& id)
{
    auto reply = bundleArchive (id);
    // The reply stops after half its body. Only version 1.0 is served this way.
    reply.stallAfter = reply.body.size() / 2;
    serveBundle (id, "1.0", reply);
}

juce::MouseEvent StoreTest::mouseEventFor (juce::Component& target, juce::Component& origin)
{
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // The origin is passed as the event component and the target as the originator. The event sits
    // at (5, 5) with no pressure, no clicks and no drag.
    return { mouse, { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &origin, &target,
             juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 0, false };
}

juce::String StoreTest::flashText()
{
    auto* flash = FlashMessage::getInstance();
    // Empty when there is no flash instance or no banner is currently showing.
    return flash != nullptr && flash->getBanner().getCurrent() != nullptr ? flash->getBanner().getText() : juce::String();
}
}
