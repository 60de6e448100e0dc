/*
 * Table-driven checks of how a Plugin chooses among its bundles for a host's deployment target and
 * version. They cover the best bundle, the installed one and the update, plus isInstalled and
 * findBundle. makeAsset builds a plugin from rows, and FakeHost stands in for the active host.
 * Expected results are indexes that at() maps into getBundles(), or none for a null pointer.
 */
#include "catalogue/ActiveHostProvider.h"
#include "catalogue/Plugin.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int none = -1;
constexpr const char* r6 = "resolume6_win64";
constexpr const char* r7 = "resolume7_win64";

// One bundle to create. An empty scope makes it unscoped, which the cases expect to match every
// host.
struct BundleRow
{
    const char* scope;
    const char* version;
    const char* minimumHost;  ///< "" for none
    bool installed;
};

struct ChoiceCase
{
    const char* what;
    std::vector<BundleRow> bundles;
    const char* target;
    Version host;
    int best, installed, update;  ///< indexes into bundles, or none
};

// Each row becomes a bundle via getOrCreateBundle with its scope and parsed version, then parse()
// fills it from a version and deployment_target object. An installed row only gets an install path
// under /opt/plugins named after its version, and no folder is created.
std::shared_ptr<Plugin> makeAsset (const std::vector<BundleRow>& rows)
{
    auto plugin = std::make_shared<Plugin> ("a1");

    for (const auto& row : rows)
    {
        // The juce::var built from this object holds a reference to it, so it is not deleted here.
        auto element = new juce::DynamicObject();
        element->setProperty ("version", row.version);
        element->setProperty ("deployment_target", row.minimumHost);
        auto bundle = plugin->getOrCreateBundle (row.scope, parseVersion (row.version));
        bundle->parse (juce::var (element), row.scope);

        if (row.installed)
            bundle->setInstallPath (juce::File ("/opt/plugins").getChildFile (row.version));
    }

    return plugin;
}

std::shared_ptr<Bundle> at (const Plugin& plugin, int index)
{
    // none stands for no bundle, so it compares equal only to a null pointer.
    return index == none ? nullptr : plugin.getBundles()[index];
}

// Returns whatever target and version the test assigns, standing in for the active host.
class FakeHost final : public ActiveHostProvider
{
public:
    juce::String getActiveDeploymentTarget() const override { return target; }
    Version getActiveVersion() const override { return version; }

    juce::String target;
    Version version;
};
}

TEST (BundleChoice, BestInstalledAndUpdateForEachHost)
{
    // For example, in "host too old for the newer bundle" the host is 7.3.2, below the 7.4.0
    // minimum of bundle 2.0, so best is 1.5 at index 1. At 7.4.0 it becomes 2.0 at index 0. Across
    // the table, an update is expected only when a bundle is installed and the best one differs
    // from it.
    const std::vector<ChoiceCase> cases = {
        { "newest version without minimums", { { r7, "1.0", "", false }, { r7, "1.2", "", false } },
          r7, { 7, 0, 0 }, 1, none, none },
        { "whatever the host version", { { r7, "1.0", "", false }, { r7, "1.2", "", false } },
          r7, {}, 1, none, none },
        { "host too old for the newer bundle", { { r7, "2.0", "7.4.0", false }, { r7, "1.5", "", false } },
          r7, { 7, 3, 2 }, 1, none, none },
        { "host exactly at the minimum", { { r7, "2.0", "7.4.0", false }, { r7, "1.5", "", false } },
          r7, { 7, 4, 0 }, 0, none, none },
        { "no suitable bundle falls back to the newest", { { r7, "1.0", "7.4.0", false } },
          r7, { 7, 1, 0 }, 0, none, none },
        { "fallback keeps the earliest of equal versions",
          { { r7, "1.0", "7.4", false }, { r7, "2.0", "7.5", false }, { "", "2.0.0", "7.6", false } },
          r7, { 7, 1, 0 }, 1, none, none },
        { "equal minimums: neither comes before the other, first listed wins",
          { { r7, "1.0", "7.0.0", false }, { r7, "1.1", "7.0.0", false } }, r7, { 7, 2, 0 }, 0, none, none },
        { "equal minimums listed the other way round",
          { { r7, "1.1", "7.0.0", false }, { r7, "1.0", "7.0.0", false } }, r7, { 7, 2, 0 }, 0, none, none },
        { "rising minimums", { { r7, "1.0", "7.0.0", false }, { r7, "1.1", "7.1.0", false } },
          r7, { 7, 2, 0 }, 1, none, none },
        { "rising minimums listed the other way round", { { r7, "1.1", "7.1.0", false }, { r7, "1.0", "7.0.0", false } },
          r7, { 7, 2, 0 }, 0, none, none },
        { "insertion walk keeps an older bundle ahead of a newer one it cannot pass",
          { { r7, "2.0", "7.1", false }, { r7, "1.0", "", false }, { r7, "3.0", "7.0", false } },
          r7, { 8 }, 0, none, none },
        { "a bundle without minimum passes everything older",
          { { r7, "1.0", "7.0", false }, { r7, "3.0", "", false }, { r7, "2.0", "7.1", false } },
          r7, { 8 }, 1, none, none },
        { "no host: a scoped bundle is never chosen", { { r7, "1.0", "", false } }, "", {}, none, none, none },
        { "no host: an unscoped bundle is", { { r7, "2.0", "", false }, { "", "1.0", "", false } },
          "", {}, 1, none, none },
        { "unscoped bundles match every host", { { "", "1.0", "", true }, { r7, "0.5", "", false } },
          r7, { 7 }, 0, 0, none },
        { "scopes compare exactly", { { "Resolume7_win64", "1.0", "", true } }, r7, { 7 }, none, none, none },
        { "update to the newer bundle", { { r7, "1.0", "", true }, { r7, "1.2", "", false } },
          r7, { 7, 0 }, 1, 0, 1 },
        { "no update once the newest is installed", { { r7, "1.0", "", false }, { r7, "1.2", "", true } },
          r7, { 7, 0 }, 1, 1, none },
        { "no update when nothing is installed", { { r7, "1.0", "", false }, { r7, "1.2", "", false } },
          r7, { 7, 0 }, 1, none, none },
        { "another generation's install is not this host's", { { r6, "1.0", "", true }, { r7, "1.0", "", false } },
          r7, { 7, 0 }, 1, none, none },
        { "bundles for another generation only", { { r6, "1.0", "", true } }, r7, { 7, 0 }, none, none, none },
        { "installed bundle that the host cannot load is replaced by a suitable one",
          { { r7, "2.0", "7.4", true }, { r7, "1.0", "", false } }, r7, { 7, 1 }, 1, 0, 1 },
    };

    for (const auto& c : cases)
    {
        const auto plugin = makeAsset (c.bundles);
        EXPECT_EQ (plugin->getBestBundle (c.target, c.host), at (*plugin, c.best)) << c.what;
        EXPECT_EQ (plugin->getInstalledBundle (c.target), at (*plugin, c.installed)) << c.what;
        EXPECT_EQ (plugin->getUpdateBundle (c.target, c.host), at (*plugin, c.update)) << c.what;

        // Only cases with a target check isInstalled, and it must agree with whether an installed
        // bundle was found.
        if (*c.target != 0)
        {
            EXPECT_EQ (plugin->isInstalled (c.target), c.installed != none) << c.what;
        }
    }
}

TEST (BundleChoice, InstalledWithoutTargetAsksTheActiveHost)
{
    const auto plugin = makeAsset ({ { r6, "1.0", "", true }, { r7, "1.0", "", false } });
    // No provider is registered at the start, so isInstalled() without a target reports false.
    ASSERT_EQ (ActiveHostProvider::getCurrent(), nullptr);
    EXPECT_FALSE (plugin->isInstalled());

    {
        FakeHost host;
        // Registered by pointer. The target is changed after this, and each call reflects the new
        // value.
        ActiveHostProvider::setCurrent (&host);
        host.target = r6;
        EXPECT_TRUE (plugin->isInstalled());
        host.target = r7;
        EXPECT_FALSE (plugin->isInstalled());
        host.target = "";
        EXPECT_FALSE (plugin->isInstalled());
    }

    // setCurrent is never called with null here, so the test expects the registration to end with
    // the FakeHost's lifetime.
    EXPECT_EQ (ActiveHostProvider::getCurrent(), nullptr);
}

TEST (BundleChoice, FindBundleComparesScopeExactlyAndVersionsPadded)
{
    const auto plugin = makeAsset ({ { r7, "1.0", "", false } });
    // Versions compare after padding, so {1} and {1, 0, 0} both find the 1.0 bundle, while the
    // scope must match letter for letter.
    EXPECT_EQ (plugin->findBundle (r7, { 1 }), plugin->getBundles()[0]);
    EXPECT_EQ (plugin->findBundle (r7, { 1, 0, 0 }), plugin->getBundles()[0]);
    EXPECT_EQ (plugin->findBundle ("RESOLUME7_WIN64", { 1 }), nullptr);
    EXPECT_EQ (plugin->findBundle (r7, { 1, 1 }), nullptr);
}
