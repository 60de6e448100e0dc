/*
 * Tests for building a Plugin from JSON replies, its bundles and derived texts, its kind checks,
 * its listener notifications, and Rating parsing. Most tests parse text into a fresh Plugin with
 * id "a1" and read its getters; parsing again into the same Plugin shows that a later reply
 * replaces changed fields while bundles of the same version and scope are kept as the same
 * objects. The free helpers readLeadingInt64, formatPrice, parseVersion and versionToString are
 * also checked directly at the ends of their ranges.
 */
#include "catalogue/CatalogueJson.h"
#include "catalogue/Plugin.h"
#include "catalogue/PriceText.h"
#include "catalogue/Rating.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
// Bad JSON fails the current test but still returns the unset value, so the test keeps running.
juce::var json (const char* text)
{
    juce::var value;
    EXPECT_TRUE (juce::JSON::parse (juce::String::fromUTF8 (text), value).wasOk()) << text;
    return value;
}

// Counts pluginChanged calls so tests can check how many notifications a change sends.
class ChangeCounter final : public Plugin::Listener
{
public:
    void pluginChanged (Plugin*) override { ++changes; }
    int changes = 0;
};

// No listener is attached, so these plugins are used only for their parsed values.
std::shared_ptr<Plugin> parsed (const char* text)
{
    auto plugin = std::make_shared<Plugin> ("a1");
    plugin->parse (json (text));
    return plugin;
}

// The euro sign that starts every non-free price text.
const juce::String euro = juce::String::charToString (0x20ac);
}

TEST (AssetParse, MultiScopeBundleElementGivesOneBundlePerScopeAndReparseAddsNone)
{
    // One bundle element with two scopes; created_at and updated_at are in seconds.
    const auto* text = R"({"bundels": [{"version": "2.1", "scopes": ["resolume6_win64", "resolume7_win64"],
                            "deployment_target": "7.1.0", "size": "3 MB", "url": "https://cdn.example/b.zip",
                            "created_at": 1600000000, "updated_at": 1600000001}]})";
    auto plugin = std::make_shared<Plugin> ("a1");
    ChangeCounter counter;
    plugin->addListener (&counter);

    plugin->parse (json (text));
    // Each scope of the element becomes its own bundle, in the order the scopes are listed.
    ASSERT_EQ (plugin->getBundles().size(), 2);
    EXPECT_EQ (counter.changes, 3);

    const auto first = plugin->getBundles()[0];
    EXPECT_EQ (first->getScope(), "resolume6_win64");
    EXPECT_EQ (plugin->getBundles()[1]->getScope(), "resolume7_win64");
    EXPECT_EQ (first->getVersion(), Version ({ 2, 1 }));
    // The deployment_target field is read as the bundle's minimum host version.
    EXPECT_EQ (first->getMinimumHostVersion(), Version ({ 7, 1, 0 }));
    EXPECT_TRUE (first->hasMinimumHostVersion());
    EXPECT_EQ (first->getSize(), "3 MB");
    EXPECT_EQ (first->getUrl().toString (false), "https://cdn.example/b.zip");
    // Seconds are turned into milliseconds: 1600000000 × 1000 = 1600000000000.
    EXPECT_EQ (first->getCreatedAt(), 1600000000000LL);
    EXPECT_EQ (first->getUpdatedAt(), 1600000001000LL);
    EXPECT_EQ (first->getPlugin(), plugin);

    first->setInstallPath (juce::File ("/opt/installed/b"));
    counter.changes = 0;
    plugin->parse (json (text));
    EXPECT_EQ (plugin->getBundles().size(), 2);
    // Parsing the same reply again reuses the existing bundle objects, so the install path set
    // above survives and only one notification is sent.
    EXPECT_EQ (plugin->getBundles()[0], first);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_TRUE (first->isInstalled());
    plugin->removeListener (&counter);
}

TEST (AssetParse, BundleElementsWithoutVersionOrScopesMakeNoBundleAndEqualVersionsShareOne)
{
    auto plugin = parsed (R"({"bundels": [
        {"scopes": ["resolume7_win64"]},
        {"version": "", "scopes": ["resolume7_win64"]},
        {"version": "3.0", "scopes": []},
        {"version": "3.0", "scopes": "resolume7_win64"},
        {"version": "1.0", "scopes": ["resolume7_win64"], "size": "old"},
        {"version": "1.0.0", "scopes": ["resolume7_win64", 7], "size": "new"}]})");

    // Elements with no version, an empty version, an empty scope list or scopes that are not a
    // list give no bundle, and the non-string scope 7 adds none either.
    ASSERT_EQ (plugin->getBundles().size(), 1);
    // Versions 1.0 and 1.0.0 are equal, so the later element updates the same bundle and its size
    // and version text win.
    EXPECT_EQ (plugin->getBundles()[0]->getSize(), "new");
    EXPECT_EQ (plugin->getBundles()[0]->getVersion(), Version ({ 1, 0, 0 }));
}

TEST (AssetParse, BundleListUnderAnyOtherKeyIsIgnored)
{
    // Only "bundels" is read; the correctly spelled key gives no bundles.
    auto plugin = parsed (R"({"bundles": [{"version": "1.0", "scopes": ["resolume7_win64"]}]})");
    EXPECT_TRUE (plugin->getBundles().isEmpty());
}

TEST (AssetParse, MinimumHostVersionOfZerosOrMissingCountsAsNone)
{
    struct Case { const char* element; bool has; };
    // A version of all zeros, a missing field or text that does not parse counts as no minimum,
    // while the plain number 7 counts as one.
    const Case cases[] = {
        { R"({"version": "1", "scopes": ["s"], "deployment_target": "7.1.0"})", true },
        { R"({"version": "1", "scopes": ["s"], "deployment_target": "0.0"})", false },
        { R"({"version": "1", "scopes": ["s"], "deployment_target": "0.0.0"})", false },
        { R"({"version": "1", "scopes": ["s"]})", false },
        { R"({"version": "1", "scopes": ["s"], "deployment_target": "7.x"})", false },
        { R"({"version": "1", "scopes": ["s"], "deployment_target": 7})", true },
    };

    for (const auto& c : cases)
    {
        auto plugin = parsed ((juce::String ("{\"bundels\": [") + c.element + "]}").toRawUTF8());
        ASSERT_EQ (plugin->getBundles().size(), 1) << c.element;
        EXPECT_EQ (plugin->getBundles()[0]->hasMinimumHostVersion(), c.has) << c.element;
    }
}

TEST (AssetParse, FieldsOfWrongTypesAndMissingKeysReadAsTheirConversionsOrInitialValues)
{
    auto plugin = parsed (R"({"name": 42, "slug": true, "type": null, "description": {"a": 1},
                             "price": "500", "num_parameters": "many", "sort": "  -7 apples",
                             "tags": [3, "a", null, "b", {"x": 1}], "images": "x", "is_tryable": 1,
                             "created_at": "12", "category": [1]})");

    // Wrong types are converted where a conversion exists: 42 becomes "42", true becomes "1", and
    // null or an object becomes "".
    EXPECT_EQ (plugin->getName(), "42");
    EXPECT_EQ (plugin->getSlug(), "1");
    EXPECT_EQ (plugin->getType(), "");
    EXPECT_EQ (plugin->getDescription(), "");
    // The price string "500" is read as 500 cents, which formats as 5.00.
    EXPECT_EQ (plugin->getPrice(), 500);
    EXPECT_EQ (plugin->getPriceText(), euro + " 5.00");
    EXPECT_EQ (plugin->getNumParameters(), 0);
    // Sort takes the leading number of "  -7 apples", skipping the spaces.
    EXPECT_EQ (plugin->getSort(), -7);
    // Only string tags are kept; numbers, null and objects are dropped.
    EXPECT_EQ (plugin->getTags(), juce::StringArray ({ "a", "b" }));
    EXPECT_TRUE (plugin->getImages().isEmpty());
    EXPECT_TRUE (plugin->isTryable());
    // The string "12" is read as 12 seconds, giving 12000 milliseconds.
    EXPECT_EQ (plugin->getCreatedAt(), 12000);
    EXPECT_EQ (plugin->getCategory(), "");
    // The id comes from the constructor, not from the reply.
    EXPECT_EQ (plugin->getId(), "a1");
}

TEST (AssetParse, HugeNumbersSaturateInsteadOfOverflowing)
{
    // 9.3e18 seconds multiplied by 1000 would pass the int64 limit, so created_at must still come
    // out positive.
    auto plugin = parsed (R"({"price": 1e300, "num_parameters": -1e300, "created_at": 9.3e18,
                             "sort": "99999999999999999999"})");

    // Out-of-range values clamp to the int limits instead of wrapping.
    EXPECT_EQ (plugin->getPrice(), std::numeric_limits<int>::max());
    EXPECT_EQ (plugin->getNumParameters(), std::numeric_limits<int>::min());
    EXPECT_GT (plugin->getCreatedAt(), 0);
    EXPECT_EQ (plugin->getSort(), std::numeric_limits<int>::max());
}

TEST (AssetParse, SortTakesTheLeadingNumber)
{
    struct Case { const char* value; int sort; };
    // Parsing stops at the first character that is not a digit, so "-3.5" gives -3; a number is
    // taken as is and null gives 0.
    const Case cases[] = { { R"("12abc")", 12 }, { R"("  +8")", 8 }, { R"("-3.5")", -3 },
                           { R"("abc")", 0 }, { R"(5)", 5 }, { R"(null)", 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (parsed ((juce::String ("{\"sort\": ") + c.value + "}").toRawUTF8())->getSort(), c.sort) << c.value;

    EXPECT_EQ (parsed ("{}")->getSort(), 0);
}

TEST (AssetParse, LeadingNumbersHoldAtTheEndsOfTheRange)
{
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    constexpr auto smallest = std::numeric_limits<juce::int64>::min();
    // One past the int64 maximum clamps to the maximum, while "-9223372036854775808" is exactly
    // the minimum; text with no number, including an empty string, gives 0.
    const std::pair<const char*, juce::int64> cases[] = {
        { "9223372036854775807", largest }, { "9223372036854775808", largest }, { "99999999999999999999999", largest },
        { "-9223372036854775807", smallest + 1 }, { "-9223372036854775808", smallest }, { "-99999999999999999999999", smallest },
        { " -12 days", -12 }, { "", 0 },
    };

    for (const auto& [text, value] : cases)
        EXPECT_EQ (cataloguejson::readLeadingInt64 (juce::var (text)), value) << text;
}

TEST (AssetParse, AuthorMissingKeepsEarlierNameAndAuthorWithoutNameClearsIt)
{
    auto plugin = parsed (R"({"author": {"name": "Vela"}})");
    // A reply with no author leaves the earlier author name in place.
    plugin->parse (json (R"({"name": "later"})"));
    EXPECT_EQ (plugin->getAuthorName(), "Vela");

    // An author object without a name clears the stored name.
    plugin->parse (json (R"({"author": {"id": 4}})"));
    EXPECT_EQ (plugin->getAuthorName(), "");
}

TEST (AssetParse, ListsAreReplacedNotMerged)
{
    auto plugin = parsed (R"({"tags": ["a", "b"], "scopes": ["s1"]})");
    plugin->parse (json (R"({"tags": ["c"]})"));
    EXPECT_EQ (plugin->getTags(), juce::StringArray ({ "c" }));
    // A list missing from the later reply becomes empty, unlike the author name, which is kept
    // when its key is missing.
    EXPECT_TRUE (plugin->getScopes().isEmpty());
}

TEST (AssetParse, OnlyWebAddressesAreTakenAsUrls)
{
    // Only http and https addresses are taken; a file address or a local path is dropped, in
    // images and bundle urls alike.
    auto plugin = parsed (R"({"thumbnail": "https://media.example/t.jpg", "thumbnail_large": "file:///etc/passwd",
                             "sprite": "HTTP://media.example/s.jpg",
                             "bundels": [{"version": "1", "scopes": ["s"], "url": "/home/user/.ssh/id_rsa"}]})");

    EXPECT_EQ (plugin->getThumbnail().toString (false), "https://media.example/t.jpg");
    EXPECT_TRUE (plugin->getThumbnailLarge().isEmpty());
    // The scheme is compared without regard to case, so HTTP is taken.
    EXPECT_FALSE (plugin->getSprite().isEmpty());
    EXPECT_TRUE (plugin->getBundles()[0]->getUrl().isEmpty());
}

TEST (AssetParse, TheSchemeIsTheTextBeforeTheFirstColon)
{
    struct Case { const char* address; bool taken; };
    const Case cases[] = {
        { "https://m.example/t.jpg", true }, { "HtTpS://m.example/t.jpg", true }, { "  http://m.example/t.jpg ", true },
        { "https", true }, { "http:", true }, { "httpx://m.example/t.jpg", false }, { "htt://m.example", false },
        { "ftp://m.example/t.jpg", false }, { "javascript:alert(1)", false }, { "/https://m.example", false }, { "", false },
    };

    for (const auto& c : cases)
    {
        // The object is built by hand so each address goes in as a string value without JSON
        // escaping; the var takes shared ownership of it.
        auto* object = new juce::DynamicObject();
        object->setProperty ("thumbnail", c.address);
        auto plugin = std::make_shared<Plugin> ("a1");
        plugin->parse (juce::var (object));
        EXPECT_EQ (plugin->getThumbnail().toString (false).isNotEmpty(), c.taken) << c.address;
    }
}

TEST (AssetParse, ALaterReplyReplacesWhatChangedAndKeepsWhatItRepeats)
{
    const auto* first = R"({"name": "Tunnel", "tags": ["a", "b"], "price": 250, "thumbnail": "https://m.example/1.jpg",
                            "author": {"name": "Studio"},
                            "bundels": [{"version": "1", "scopes": ["s"], "size": "1 MB", "url": "https://c.example/1.zip"}]})";
    const auto* second = R"({"name": "Tunnel 2", "tags": ["a"], "price": 300, "thumbnail": "https://m.example/2.jpg",
                             "author": {"name": "Other"},
                             "bundels": [{"version": "1", "scopes": ["s"], "size": "2 MB", "url": "https://c.example/2.zip"}]})";
    auto plugin = parsed (first);
    // The hand-set price is overwritten by the first reply's price of 250.
    plugin->setPrice (100);

    // Alternating and repeating the replies checks that each parse leaves exactly that reply's
    // values, whether they changed or were repeated.
    for (const auto* reply : { first, second, second, first })
    {
        plugin->parse (json (reply));
        const auto expected = json (reply);
        EXPECT_EQ (plugin->getName(), expected["name"].toString());
        EXPECT_EQ (plugin->getTags().size(), expected["tags"].size());
        EXPECT_EQ (plugin->getPrice(), (int) expected["price"]);
        EXPECT_EQ (plugin->getPriceText(), formatPrice ((int) expected["price"]));
        EXPECT_EQ (plugin->getThumbnail().toString (false), expected["thumbnail"].toString());
        EXPECT_EQ (plugin->getAuthorName(), expected["author"]["name"].toString());
        // Both replies have the same version and scope, so the bundle is updated in place and the
        // count stays at one.
        ASSERT_EQ (plugin->getBundles().size(), 1);
        EXPECT_EQ (plugin->getBundles()[0]->getSize(), expected["bundels"][0]["size"].toString());
        EXPECT_EQ (plugin->getBundles()[0]->getUrl().toString (false), expected["bundels"][0]["url"].toString());
    }
}

TEST (AssetParse, NonObjectInputLeavesInitialValues)
{
    // An array, a number, a string and an unset var are all ignored, leaving the initial values.
    for (const auto& value : { json ("[]"), juce::var (17), juce::var ("text"), juce::var() })
    {
        auto plugin = std::make_shared<Plugin> ("a1");
        plugin->parse (value);
        EXPECT_EQ (plugin->getName(), "") << value.toString();
        EXPECT_EQ (plugin->getPriceText(), "FREE") << value.toString();
        EXPECT_TRUE (plugin->getBundles().isEmpty()) << value.toString();
    }
}

TEST (AssetKinds, TypeDecidesKindExactlyExceptFootage)
{
    struct Case { const char* type; bool wire, pluginOrWire, footage; };
    // plugin_ and wire_ types must match exactly, so "Wire_Effect" is neither, while footage is
    // matched regardless of case; every wire type also counts as plugin-or-wire.
    const Case cases[] = {
        { "plugin_effect", false, true, false }, { "plugin_source", false, true, false },
        { "plugin_mixer", false, true, false },  { "wire_effect", true, true, false },
        { "wire_source", true, true, false },    { "wire_mixer", true, true, false },
        { "footage", false, false, true },       { "Footage", false, false, true },
        { "Wire_Effect", false, false, false },  { "shader", false, false, false },
        { "", false, false, false },
    };

    for (const auto& c : cases)
    {
        auto plugin = parsed ((juce::String ("{\"type\": \"") + c.type + "\"}").toRawUTF8());
        EXPECT_EQ (plugin->isWire(), c.wire) << c.type;
        EXPECT_EQ (plugin->isPluginOrWire(), c.pluginOrWire) << c.type;
        EXPECT_EQ (plugin->isFootage(), c.footage) << c.type;
    }
}

TEST (AssetTexts, PriceText)
{
    struct Case { int cents; juce::String text; };
    // Prices are in cents: zero or less is FREE, and 5 pads to 0.05.
    const Case cases[] = { { 0, "FREE" }, { -100, "FREE" }, { 5, euro + " 0.05" }, { 10, euro + " 0.10" },
                           { 1999, euro + " 19.99" }, { 120000, euro + " 1200.00" } };

    for (const auto& c : cases)
        EXPECT_EQ (formatPrice (c.cents), c.text) << c.cents;
}

TEST (AssetTexts, VersionTextRoundTrip)
{
    struct Parse { const char* text; Version version; };
    // Empty parts count as zero ("1..2" gives 1.0.2); any other character, including a leading
    // space, a minus sign or a letter, makes the whole version empty.
    const Parse parses[] = { { "1.2.3", { 1, 2, 3 } }, { "2", { 2 } }, { "1.2.", { 1, 2, 0 } },
                             { "1..2", { 1, 0, 2 } }, { "", {} }, { "1.2.3-beta", {} },
                             { "-1", {} }, { " 1.2", {} }, { "v7", {} } };

    for (const auto& p : parses)
        EXPECT_EQ (parseVersion (p.text), p.version) << p.text;

    struct Write { Version version; int count; const char* text; };
    // count pads with zeros or cuts to that many parts, -1 writes every part, and 0 or any other
    // negative count gives an empty text, as does an empty version.
    const Write writes[] = { { {}, 3, "" }, { { 6 }, 3, "6.0.0" }, { { 7, 1 }, 3, "7.1.0" },
                             { { 7, 1, 2, 5 }, 3, "7.1.2" }, { { 7, 1, 2, 5 }, -1, "7.1.2.5" },
                             { { 7, 1 }, 0, "" }, { { 7, 1 }, -2, "" }, { {}, -1, "" } };

    for (const auto& w : writes)
        EXPECT_EQ (versionToString (w.version, w.count), w.text) << w.text;
}

TEST (AssetTexts, PlatformsAndHosts)
{
    struct Case { const char* bundles; juce::StringArray platforms; juce::StringArray hosts; };
    // win64 scopes give Windows and macOs scopes give MacOs, always listed in that order; an empty
    // scope gives both platforms and both hosts, and a scope in other letter case gives none.
    const Case cases[] = {
        { "[]", {}, {} },
        { R"([{"version": "1", "scopes": ["resolume6_win64", "resolume7_win64"]}])",
          { "Windows" }, { "Resolume 6", "Resolume 7" } },
        { R"([{"version": "1", "scopes": ["resolume7_win64"], "deployment_target": "7.4.0"}])",
          { "Windows" }, { "Resolume 7.4.0" } },
        { R"([{"version": "1", "scopes": ["resolume7_macOs"], "deployment_target": "7.4.0"},
              {"version": "2", "scopes": ["resolume7_win64"], "deployment_target": "7.2"},
              {"version": "3", "scopes": ["resolume7_win64"], "deployment_target": "7.2.0"}])",
          { "Windows", "MacOs" }, { "Resolume 7.2" } },
        { R"([{"version": "1", "scopes": ["resolume6_macOs"], "deployment_target": "6.1"}])",
          { "MacOs" }, { "Resolume 6" } },
        { R"([{"version": "1", "scopes": [""]}])", { "Windows", "MacOs" }, { "Resolume 6", "Resolume 7" } },
        { R"([{"version": "1", "scopes": ["Resolume7_WIN64"]}])", {}, {} },
    };

    for (const auto& c : cases)
    {
        auto plugin = parsed ((juce::String ("{\"bundels\": ") + c.bundles + "}").toRawUTF8());
        EXPECT_EQ (plugin->getPlatforms(), c.platforms) << c.bundles;
        EXPECT_EQ (plugin->getHosts(), c.hosts) << c.bundles;
    }
}

TEST (AssetTexts, NewestBundleIsTheLastUpdatedAndTheEarlierOnTies)
{
    auto plugin = parsed (R"({"bundels": [{"version": "1", "scopes": ["a"], "updated_at": 5},
                                         {"version": "2", "scopes": ["a"], "updated_at": 9},
                                         {"version": "3", "scopes": ["a"], "updated_at": 9}]})");
    // Version 2 wins: it has the greatest updated_at and comes before version 3, which ties with
    // it.
    EXPECT_EQ (plugin->getNewestBundle()->getVersion(), Version ({ 2 }));
    EXPECT_EQ (parsed ("{}")->getNewestBundle(), nullptr);
}

TEST (AssetState, OwnedAndRatingNotify)
{
    auto plugin = std::make_shared<Plugin> ("a1");
    ChangeCounter counter;
    plugin->addListener (&counter);
    // Adding the same listener twice, or adding null, still gives one notification per change.
    plugin->addListener (&counter);
    plugin->addListener (nullptr);

    plugin->setOwned (false);
    // Setting owned to the value it already has sends no notification.
    EXPECT_EQ (counter.changes, 0);
    plugin->setOwned (true);
    plugin->setOwned (true);
    EXPECT_EQ (counter.changes, 1);
    EXPECT_TRUE (plugin->isOwned());

    Rating rating;
    rating.rating = 0.8f;
    rating.description = "fine";
    plugin->setRating (rating);
    // Setting a rating notifies even though owned did not change.
    EXPECT_EQ (counter.changes, 2);
    EXPECT_FLOAT_EQ (plugin->getUserRating().rating, 0.8f);
    EXPECT_EQ (plugin->getUserRating().description, "fine");

    plugin->removeListener (&counter);
    plugin->setOwned (false);
    EXPECT_EQ (counter.changes, 2);
}

TEST (RatingParse, ObjectsAndLists)
{
    // Every list element gives a Rating, even an empty object.
    const auto ratings = Rating::parseList (json (R"([
        {"asset_id": 101, "description": "Great", "user_first_name": "Ana", "rating": 0.5, "created_at": 1600000000},
        {"rating": "x"},
        {}])"));

    ASSERT_EQ (ratings.size(), 3);
    // A numeric asset_id is kept as its text, "101".
    EXPECT_EQ (ratings[0]->assetId, "101");
    EXPECT_EQ (ratings[0]->userFirstName, "Ana");
    EXPECT_FLOAT_EQ (ratings[0]->rating, 0.5f);
    EXPECT_EQ (ratings[0]->createdAt, 1600000000000LL);
    // A rating that cannot be read as a number gives 0, while a missing rating gives noRating.
    EXPECT_FLOAT_EQ (ratings[1]->rating, 0.0f);
    EXPECT_FLOAT_EQ (ratings[2]->rating, Rating::noRating);
    EXPECT_EQ (ratings[2]->createdAt, 0);

    // An object instead of a list gives an empty list.
    EXPECT_TRUE (Rating::parseList (json (R"({"rating": 1})")).isEmpty());
    // Even an unset var gives a Rating object rather than null.
    EXPECT_NE (Rating::fromVar (juce::var()), nullptr);
}
