/*
 * Unit tests of Sidebar built on real plugin, update and wishlist managers. They cover which items
 * show, depending on advanced features and a playground file in Documents, and where items lie
 * from the top and bottom. They also cover listener notices and the start page, counts in item
 * labels, and a local sign-out emptying the wishlist. Settings, the playground file and the
 * current ActiveHostProvider are process-wide, so the tests that change them restore them at their
 * end. Clicks are followed by pumping messages so their handlers run before checks.
 */
#include "app/Sidebar.h"

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/User.h"
#include "platform/SpecialFolders.h"
#include "service/Endpoints.h"
#include "service/Settings.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/TestEnvironment.h"
#include "views/WishListButton.h"

#include <gtest/gtest.h>

#include <vector>

using zentrova::test::makeTempFolder;

namespace
{
// Deployment target shared by the fake host and the bundles, so bundles count for the active host.
constexpr const char* r7 = "resolume7_win64";

class FakeHost final : public ActiveHostProvider
{
public:
    // Registers itself as the current host; its user must unset it with setCurrent(nullptr) before
    // it is destroyed.
    FakeHost() { setCurrent (this); }
    juce::String getActiveDeploymentTarget() const override { return r7; }
    Version getActiveVersion() const override { return { 7, 4, 0 }; }
};

class RecordingListener final : public Sidebar::Listener
{
public:
    void itemSelected (const juce::String& name) override { names.add (name); }
    juce::StringArray names;
};

/** The managers a sidebar observes, with an empty wishlist file of its own. */
struct Managers
{
    PluginManager plugins;
    UpdateManager updates { endpoints::createUpdateFeedUrl ("v2") };
    // Each Managers gets its wishlist file in its own temporary folder, so counts start at zero.
    WishlistManager wishlist { makeTempFolder ("sidebar").getChildFile ("wishlist.data") };
};

juce::StringArray itemNames (const Sidebar& sidebar)
{
    juce::StringArray names;

    for (int i = 0; i < sidebar.getNumItems(); ++i)
        names.add (sidebar.getItem (i)->getName());

    return names;
}

void clickItem (Sidebar::Item& item)
{
    // triggerClick posts the click asynchronously, so messages are pumped for the sidebar to
    // react.
    item.triggerClick();
    zentrova::test::pumpMessages();
}

void setAdvancedFeatures (bool enabled)
{
    // Writes to the shared settings; tests that turn it on turn it back off.
    Settings::getInstance()->getProperties()->setValue (Settings::advancedFeaturesKey, enabled);
}

/** An asset with bundle 1.0 installed for the host and 2.0 waiting, so it has an update. */
void addAssetWithUpdate (PluginManager& plugins, const juce::String& id)
{
    // The pair's first member is the plugin, whether it was found or created.
    auto plugin = plugins.getOrCreatePlugin (id).first;

    for (const auto* version : { "1.0", "2.0" })
    {
        auto element = new juce::DynamicObject();
        element->setProperty ("version", version);
        auto bundle = plugin->getOrCreateBundle (r7, parseVersion (version));
        bundle->parse (juce::var (element), r7);
    }

    // Only the first bundle gets an install path, so one version is installed and the other waits
    // as its update.
    plugin->getBundles()[0]->setInstallPath (makeTempFolder ("installed"));
}
}

TEST (Sidebar, ShowsSevenOrNineItemsInOrder)
{
    Managers managers;
    const auto playground = SpecialFolders::getDocumentsFolder().getChildFile ("Zentrova").getChildFile ("playground.txt");

    // Removed first so the signed-out, basic list starts from a known state.
    playground.deleteFile();
    setAdvancedFeatures (false);
    {
        Sidebar sidebar (managers.plugins, managers.updates, managers.wishlist);
        EXPECT_EQ (itemNames (sidebar).joinIntoString (","),
                   "Browse,Installed,Updates,Purchased,Wishlist,Feedback,Settings");
    }

    ASSERT_TRUE (playground.create());
    setAdvancedFeatures (true);
    {
        // With the playground file present and advanced features on, Playground and Editor join
        // the list: nine items.
        Sidebar sidebar (managers.plugins, managers.updates, managers.wishlist);
        EXPECT_EQ (itemNames (sidebar).joinIntoString (","),
                   "Browse,Playground,Installed,Updates,Purchased,Wishlist,Editor,Feedback,Settings");
    }

    // Restores the shared state for the other tests.
    playground.deleteFile();
    setAdvancedFeatures (false);
}

TEST (Sidebar, LaysOutItemsFromTheTopAndTheLastTwoFromTheBottom)
{
    Managers managers;
    Sidebar sidebar (managers.plugins, managers.updates, managers.wishlist);
    sidebar.setSize (Sidebar::width, 900);

    // Height 900: items start at y 70 and are 50 tall; the last two stand 10 above the bottom,
    // Settings at 900 - 10 - 50 = 840.
    EXPECT_EQ (sidebar.findItem ("Browse")->getBounds(), juce::Rectangle<int> (0, 70, 190, 50));
    EXPECT_EQ (sidebar.findItem ("Installed")->getBounds(), juce::Rectangle<int> (0, 120, 190, 50));
    EXPECT_EQ (sidebar.findItem ("Feedback")->getBounds(), juce::Rectangle<int> (0, 790, 190, 50));
    EXPECT_EQ (sidebar.findItem ("Settings")->getBounds(), juce::Rectangle<int> (0, 840, 190, 50));

    // Without a tweener the marker jumps; a resize carries it along with a bottom item.
    sidebar.select (sidebar.findItem ("Settings"));
    // At height 1000, the selected bottom item, and the marker with it, moves to 1000 - 10 - 50 =
    // 940.
    sidebar.setSize (Sidebar::width, 1000);
    EXPECT_EQ (sidebar.getMarker().getBounds(), juce::Rectangle<int> (0, 940, 190, 50));
}

TEST (Sidebar, TellsItsListenersOfEachChoiceAndOfASecondClick)
{
    Managers managers;
    Sidebar sidebar (managers.plugins, managers.updates, managers.wishlist);
    sidebar.setSize (Sidebar::width, 850);
    RecordingListener listener;
    sidebar.addListener (&listener);
    int startPages = 0;
    sidebar.onStartPage = [&] { ++startPages; };

    clickItem (*sidebar.findItem ("Browse"));
    // A second click on an item already chosen still notifies listeners.
    clickItem (*sidebar.findItem ("Browse"));
    clickItem (*sidebar.findItem ("Settings"));
    EXPECT_EQ (listener.names.joinIntoString (","), "Browse,Browse,Settings");
    EXPECT_TRUE (sidebar.findItem ("Settings")->isSelected());
    EXPECT_FALSE (sidebar.findItem ("Browse")->isSelected());

    // The start page clears the selection and moves the marker to a 4 wide strip at y 10, telling
    // no listener.
    sidebar.showStartPage();
    EXPECT_EQ (sidebar.getSelectedItem(), nullptr);
    EXPECT_EQ (sidebar.getMarker().getBounds(), juce::Rectangle<int> (0, 10, 4, 50));
    EXPECT_EQ (listener.names.size(), 3) << "the start page tells no listener";

    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A release at y 30, above the first item, opens the start page; one at y 75, inside Browse,
    // leaves the count at 1.
    for (const auto& [press, expected] : std::vector<std::pair<juce::Point<float>, int>> { { { 100, 30 }, 1 }, { { 100, 75 }, 1 } })
    {
        const juce::MouseEvent up (source, press, {}, juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                   &sidebar, &sidebar, juce::Time::getCurrentTime(), press,
                                   juce::Time::getCurrentTime(), 1, false);
        sidebar.mouseUp (up);
        EXPECT_EQ (startPages, expected) << press.toString();
    }

    sidebar.removeListener (&listener);
}

TEST (Sidebar, KeepsTheWishlistAndUpdateCountsInItsLabels)
{
    // The host makes bundles of resolume7_win64 count as updates.
    FakeHost host;
    Managers managers;
    addAssetWithUpdate (managers.plugins, "a1");
    addAssetWithUpdate (managers.plugins, "a2");
    Sidebar sidebar (managers.plugins, managers.updates, managers.wishlist);

    EXPECT_EQ (sidebar.findItem ("Wishlist")->getText(), "Wishlist");
    for (const auto* id : { "a1", "a2", "a3" })
        managers.wishlist.add (id);
    EXPECT_EQ (sidebar.findItem ("Wishlist")->getText(), "Wishlist (3)");
    for (const auto* id : { "a1", "a2", "a3" })
        managers.wishlist.remove (id);
    EXPECT_EQ (sidebar.findItem ("Wishlist")->getText(), "Wishlist");

    // Update counts appear only after the first assetChanged notice and are counted
    // asynchronously, hence waitUntil.
    EXPECT_EQ (sidebar.findItem ("Updates")->getText(), "Updates") << "nothing counted before the first notice";
    sidebar.assetChanged (managers.plugins.getPlugins()[0]);
    EXPECT_TRUE (zentrova::test::waitUntil ([&] { return sidebar.findItem ("Updates")->getText() == "Updates (2)"; }));

    // Unregisters the stack-held host before it goes out of scope.
    ActiveHostProvider::setCurrent (nullptr);
}

TEST (Sidebar, ASignOutTakesTheWishlistCountBackToNothing)
{
    constexpr juce::int64 tokenLifetimeMs = 3600 * 1000;
    Managers managers;
    // A no-op deleter, because managers owns the plugin manager that User wants as a shared_ptr.
    const std::shared_ptr<PluginManager> plugins (&managers.plugins, [] (PluginManager*) {});
    User user (plugins, std::make_unique<zentrova::test::FakeKeyring>());
    user.setSurroundings ({ nullptr, &managers.wishlist, {} });
    // A token valid for an hour, so the user counts as signed in.
    user.setToken ("signed-in", juce::Time::currentTimeMillis() + tokenLifetimeMs);
    Sidebar sidebar (managers.plugins, managers.updates, managers.wishlist);

    WishListButton heart (managers.plugins.getOrCreatePlugin ("a1").first, managers.wishlist);
    // A heart click adds the asset to the wishlist once the posted click is handled.
    heart.triggerClick();
    zentrova::test::pumpMessages();
    ASSERT_EQ (sidebar.findItem ("Wishlist")->getText(), "Wishlist (1)");

    // Signing out empties the wishlist, and the sidebar label must lose its count with it.
    user.signOutLocally ({});
    EXPECT_EQ (managers.wishlist.size(), 0);
    EXPECT_EQ (sidebar.findItem ("Wishlist")->getText(), "Wishlist") << "the signed-out account's count stayed";
}
