/*
 * Tests the signed-in account against a local fake server: sign-in with a password or with a page
 * token, restoring a saved account, token storage in the keyring or the settings file, failure
 * messages, clamped expiry arithmetic, logout and the sign-out clean-up. The Account fixture
 * points the service configuration at the fake server, removes stored account keys and builds a
 * User with a fake keyring. Recorder listeners turn every callback into a string so that tests can
 * compare exact sequences. SignOut adds scanned host applications, a wishlist and an image cache
 * for the clean-up to act on.
 */
#include "catalogue/ApplicationManager.h"
#include "catalogue/InstallFolders.h"
#include "catalogue/OwnedAssetMarker.h"
#include "catalogue/PluginDatabase.h"
#include "catalogue/PluginManager.h"
#include "catalogue/User.h"
#include "catalogue/WishlistManager.h"
#include "service/AccessToken.h"
#include "service/AppDataFolder.h"
#include "service/ServiceConfig.h"
#include "service/Settings.h"
#include "tests/support/FakeKeyring.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoginForm.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include <sys/stat.h>

using zentrova::test::FakeKeyring;
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::LogCapture;
using zentrova::test::waitUntil;

namespace
{
using Form = std::vector<std::pair<std::string, std::string>>;

constexpr const char* tokenPath = "/v1/desktop/token";
constexpr const char* profilePath = "/v1/user";
constexpr const char* logoutPath = "/v1/user/logout";
constexpr const char* storePath = "/v1/user/store";
constexpr const char* statsPath = "/v1/desktop/stats";
constexpr const char* cataloguePath = "/v4/assets";
// The token and password literals are searched for in the log and on disk. The password holds "&"
// and a space, so that both its raw form and its form-encoded form can be checked.
constexpr const char* accessToken = "access-token-9f2c";
constexpr const char* refreshToken = "refresh-token-77ab";
constexpr const char* password = "p&ss word";

// The second discount has a capitalised type and no asset. Sign-in is expected to keep only the
// first one, with value 500.
constexpr const char* profileJson =
    R"({"first_name": "Ann", "last_name": "Vos", "email": "ann@example.com",
        "ratings": [{"asset_id": "101", "rating": 0.8, "description": "Lovely"}],
        "discounts": [{"type": "fixed", "value": 500, "asset": {"id": "101"}}, {"type": "Fixed", "value": 1}]})";

// expiresIn and user are spliced in raw, so that cases can pass negatives, huge numbers, a quoted
// string, an array or null.
std::string tokenReply (const std::string& expiresIn, const std::string& user = profileJson)
{
    return std::string (R"({"access_token": ")") + accessToken + R"(", "refresh_token": ")" + refreshToken
           + R"(", "expires_in": )" + expiresIn + R"(, "user": )" + user + "}";
}

Form loginForm()
{
    return zentrova::test::expectedLoginForm ("ann@example.com", password);
}

// Removed before each test, so that no earlier account is restored by accident.
const char* const accountKeys[] = { Settings::firstNameKey, Settings::lastNameKey, Settings::emailKey, Settings::tokenKey,
                                    Settings::expiresAtKey, Settings::refreshTokenKey, TokenStorage::inKeyringKey };

juce::PropertiesFile& settings() { return *Settings::getInstance()->getProperties(); }

/** The settings file as it lies on disk, every key and value on one line. */
juce::String settingsOnDisk()
{
    // Saves first, so that the file shows the current in-memory values and not the last write.
    Settings::getInstance()->save();
    return juce::File (Settings::getSettingsFile()).loadFileAsString();
}

juce::String fileMode (const juce::File& file)
{
    // The stat result is not checked, so a missing file reads as "0". Mode 0600 (owner read and
    // write) prints as hex "180".
    struct stat info {};
    stat (file.getFullPathName().toRawUTF8(), &info);
    return juce::String::toHexString ((int) (info.st_mode & 0777));
}

void writeHostConfig (const juce::String& folder, const juce::String& version)
{
    const auto parts = juce::StringArray::fromTokens (version, ".", {});
    const auto file = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                          .getChildFile (folder).getChildFile ("Preferences/config.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<config><versionInfo name=\"" + folder + "\" majorVersion=\"" + parts[0] + "\" minorVersion=\""
                          + parts[1] + "\" microVersion=\"" + parts[2] + "\" revision=\"" + parts[3] + "\"/></config>");
}

class Recorder final : public User::Listener
{
public:
    void loginStarted() override { events.add ("loginStarted"); }
    // A success carries an empty message and an empty code, so it records as "loginFinished |".
    void loginFinished (juce::String message, juce::String code) override { events.add ("loginFinished " + message + "|" + code); }
    void loggedIn() override { events.add ("loggedIn"); }
    void loggedOut (juce::String message) override { events.add ("loggedOut " + message); }
    void profileChanged() override { events.add ("profileChanged"); }
    void logoutStarted() override { events.add ("logoutStarted"); }
    void logoutFinished (juce::String message) override { events.add ("logoutFinished " + message); }

    bool has (const juce::String& prefix) const
    {
        for (const auto& event : events)
            if (event.startsWith (prefix))
                return true;
        return false;
    }

    juce::StringArray events;
};

class OwnedRecorder final : public StoreListener
{
public:
    // Records owned, added and removed as comma lists split by " | ". "101 | 101 | " means 101 is
    // owned, 101 was added and nothing was removed.
    void storeChanged (const juce::StringArray& owned, const juce::StringArray& added, const juce::StringArray& removed) override
    {
        changes.add (owned.joinIntoString (",") + " | " + added.joinIntoString (",") + " | " + removed.joinIntoString (","));
    }

    juce::StringArray changes;
};

class Account : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // setenv overwrites any earlier value. The config must be reloaded afterwards, or it keeps
        // the old URL.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        AccessToken::set ({});

        for (const auto* key : accountKeys)
            settings().removeValue (key);

        // Default answers to the store and catalogue requests that each sign-in triggers.
        server.on ("GET", storePath, FakeReply::json (R"({"data": [{"id": "101", "name": "Kaleido Bloom"}]})"));
        server.on ("GET", cataloguePath, FakeReply::json (R"({"data": []})"));
        makeUser();
    }

    void TearDown() override
    {
        dropUser();
        AccessToken::set ({});
    }

    // Passing secrets stands in for the next start of the app. The User owns the FakeKeyring, so
    // the raw keyring pointer stays valid only until the next dropUser.
    void makeUser (std::map<juce::String, juce::String> secrets = {})
    {
        dropUser();
        auto fake = std::make_unique<FakeKeyring>();
        fake->secrets = std::move (secrets);
        keyring = fake.get();
        user = std::make_unique<User> (plugins, std::move (fake));
        user->addListener (&recorder);
        user->getStore().addListener (&owned);
        recorder.events.clear();
    }

    void dropUser()
    {
        if (user == nullptr)
            return;

        // Listeners are detached before the User is destroyed, so no callback can reach a listener
        // after it has been removed.
        user->getStore().removeListener (&owned);
        user->removeListener (&recorder);
        user.reset();
    }

    void waitForEvent (const juce::String& prefix)
    {
        // On timeout, the recorded events are printed to show how far the flow got.
        ASSERT_TRUE (waitUntil ([&] { return recorder.has (prefix); })) << recorder.events.joinIntoString (", ");
    }

    void signIn()
    {
        server.on ("POST", tokenPath, FakeReply::json (tokenReply ("3600")));
        user->login ("ann@example.com", password);
        waitForEvent ("loginFinished");
        ASSERT_TRUE (user->isSignedIn());
        // Sign-in ends with the owned assets and a new catalogue: both answered, nothing late to count.
        ASSERT_TRUE (waitUntil ([&] { return ! user->getStore().isRefreshing() && countRequests (cataloguePath) >= 1
                                             && ! plugins->isLoading(); }));
    }

    int countRequests (const std::string& path) const
    {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    FakeServer server;
    // Shared with every User the fixture builds, so catalogue state outlives makeUser.
    std::shared_ptr<PluginManager> plugins = std::make_shared<PluginManager>();
    FakeKeyring* keyring = nullptr;
    std::unique_ptr<User> user;
    Recorder recorder;
    OwnedRecorder owned;
};
}

TEST_F (Account, SignInSendsTheTokenFormThenKeepsProfileTokensAndOwnedAssets)
{
    // The expiry must fall between before + 3,600,000 ms and now + 3,600,000 ms, which allows for
    // the time the sign-in took.
    const auto before = juce::Time::currentTimeMillis();
    signIn();

    EXPECT_EQ (recorder.events, juce::StringArray ({ "loginStarted", "profileChanged", "loggedIn", "loginFinished |" }));
    EXPECT_EQ (user->getFirstName(), "Ann");
    EXPECT_EQ (user->getLastName(), "Vos");
    EXPECT_EQ (user->getEmail(), "ann@example.com");
    EXPECT_EQ (AccessToken::get(), accessToken);
    EXPECT_EQ (user->getRefreshToken(), refreshToken);
    EXPECT_GE (user->getExpiresAt(), before + 3600 * 1000);
    EXPECT_LE (user->getExpiresAt(), juce::Time::currentTimeMillis() + 3600 * 1000);
    ASSERT_EQ (user->getRatings().size(), 1);
    EXPECT_EQ (user->getRatings()[0]->assetId, "101");
    ASSERT_EQ (user->getDiscounts().size(), 1);
    EXPECT_EQ (user->getDiscounts()[0]->getValue(), 500);

    // Waits for the follow-up requests before reading the list, so the token request can be
    // checked as the first one.
    ASSERT_TRUE (waitUntil ([&] { return server.requests().size() >= 3u; }));
    const auto requests = server.requests();
    EXPECT_EQ (requests[0].method + " " + requests[0].path, "POST /v1/desktop/token");
    EXPECT_EQ (requests[0].form, loginForm());
    // The token request is the only one sent without a bearer, while every store request carries
    // the new access token.
    EXPECT_FALSE (requests[0].hasHeader ("authorization"));

    ASSERT_TRUE (waitUntil ([&] { return countRequests (cataloguePath) == 1; }));
    for (const auto& request : server.requests())
    {
        if (request.path == storePath)
        {
            EXPECT_EQ (request.header ("authorization"), std::string ("Bearer ") + accessToken);
        }
    }

    EXPECT_EQ (owned.changes, juce::StringArray ({ "101 | 101 | " }));
    EXPECT_EQ (user->getStore().findOwnedAsset ("101")->name, "Kaleido Bloom");

    // The tokens rest in the keyring; the settings file keeps only the rest of the account.
    EXPECT_EQ (keyring->secrets[TokenStorage::accessTokenKey], accessToken);
    EXPECT_EQ (keyring->secrets[TokenStorage::refreshTokenKey], refreshToken);
    // expiresAt is stored as a plain number, so its decimal text can be found in the file.
    const auto onDisk = settingsOnDisk();
    EXPECT_TRUE (onDisk.contains ("ann@example.com"));
    EXPECT_TRUE (onDisk.contains (juce::String (user->getExpiresAt())));
    EXPECT_FALSE (onDisk.contains (accessToken));
    EXPECT_FALSE (onDisk.contains (refreshToken));
}

TEST_F (Account, TheNextStartRestoresTheAccountWithoutTheNetwork)
{
    signIn();
    const auto expiresAt = user->getExpiresAt();
    // The secrets are copied before makeUser, so the new User starts with the same keyring
    // contents.
    const auto secrets = keyring->secrets;
    server.clearRequests();
    AccessToken::set ({});

    makeUser (secrets);
    user->restore();

    EXPECT_EQ (recorder.events, juce::StringArray ({ "loggedIn" }));
    EXPECT_TRUE (user->isSignedIn());
    EXPECT_EQ (AccessToken::get(), accessToken);
    EXPECT_EQ (user->getRefreshToken(), refreshToken);
    EXPECT_EQ (user->getExpiresAt(), expiresAt);
    EXPECT_EQ (user->getEmail(), "ann@example.com");
    EXPECT_EQ (user->getFirstName(), "Ann");
    // Messages are pumped before counting, so any request restore had queued would be counted.
    zentrova::test::pumpMessages();
    EXPECT_EQ (server.requestCount(), 0u);
}

TEST_F (Account, WithoutAKeyringTheTokensRestInTheOwnerOnlySettingsFile)
{
    keyring->available = false;
    signIn();
    const auto onDisk = settingsOnDisk();
    EXPECT_TRUE (onDisk.contains (accessToken));
    EXPECT_TRUE (onDisk.contains (refreshToken));
    // With no keyring, both tokens go into the settings file, which must then be readable and
    // writable by its owner alone.
    EXPECT_EQ (fileMode (Settings::getSettingsFile()), "180");

    makeUser();
    keyring->available = false;
    user->restore();
    EXPECT_EQ (AccessToken::get(), accessToken);
}

TEST_F (Account, TokenRepliesThatAreNoGrantOrFailLeaveTheUserSignedOut)
{
    struct Case
    {
        const char* name;
        FakeReply reply;
        const char* finished;
    };

    // A zero or negative lifetime, a user that is not an object and a missing refresh token all
    // count as invalid data. A rejection passes on the server's message and code. A rejection
    // without a message gets a generic text, and a body that is not JSON reads as a connection
    // problem.
    const Case cases[] = {
        { "expires now", FakeReply::json (tokenReply ("0")), "loginFinished Server returned invalid data.|" },
        { "expired", FakeReply::json (tokenReply ("-60")), "loginFinished Server returned invalid data.|" },
        { "user is an array", FakeReply::json (tokenReply ("3600", "[{\"email\": \"a@b\"}]")), "loginFinished Server returned invalid data.|" },
        { "user missing", FakeReply::json (tokenReply ("3600", "null")), "loginFinished Server returned invalid data.|" },
        { "no refresh token", FakeReply::json (R"({"access_token": "a", "expires_in": 60, "user": {}})"), "loginFinished Server returned invalid data.|" },
        { "rejected with message and code", FakeReply::json (R"({"message": "Wrong password.", "code": "auth.invalid"})", 401),
          "loginFinished Wrong password.|auth.invalid" },
        { "rejected without message", FakeReply::json ("{}", 422), "loginFinished Failed to login.|" },
        { "not JSON", FakeReply::text ("<html>Internal error</html>", "text/html", 500),
          "loginFinished Failed to login, are you connected to the internet?|" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.on ("POST", tokenPath, c.reply);
        recorder.events.clear();
        user->login ("ann@example.com", password);
        waitForEvent ("loginFinished");
        EXPECT_EQ (recorder.events, juce::StringArray ({ "loginStarted", c.finished }));
        EXPECT_FALSE (user->isSignedIn());
        EXPECT_FALSE (user->isLoggingIn());
        // A refused grant stores nothing and starts no store request.
        EXPECT_TRUE (keyring->secrets.empty());
    }

    EXPECT_EQ (countRequests (storePath), 0);
}

TEST_F (Account, AHugeLifetimeIsHeldAtTheLargestExpiry)
{
    // A 64-bit maximum, a double far beyond it and a quoted string of digits must all clamp to the
    // largest expiry.
    for (const auto* expiresIn : { "9223372036854775807", "1e300", "\"99999999999999999999\"" })
    {
        SCOPED_TRACE (expiresIn);
        const auto grant = User::parseTokenGrant (juce::JSON::parse (juce::String (tokenReply (expiresIn))));
        ASSERT_TRUE (grant.has_value());
        EXPECT_EQ (grant->expiresAt, std::numeric_limits<juce::int64>::max());
    }

    server.on ("POST", tokenPath, FakeReply::json (tokenReply ("9223372036854775807")));
    user->login ("ann@example.com", password);
    waitForEvent ("loginFinished |");
    // Signing in and restoring shows that the clamped value also survives being stored and read
    // back.
    makeUser (keyring->secrets);
    user->restore();
    EXPECT_EQ (user->getExpiresAt(), std::numeric_limits<juce::int64>::max());
}

TEST (TokenExpiry, ALifetimeEndsWhereItShouldOrIsHeldAtTheNearestEndOfTheRange)
{
    // expiryAfter adds lifetimeSeconds × 1000 to nowMs and clamps the result to the int64 range.
    // For example, 1765000000000 + 3600 × 1000 = 1765003600000.
    constexpr auto largest = std::numeric_limits<juce::int64>::max();
    constexpr auto smallest = std::numeric_limits<juce::int64>::min();
    constexpr juce::int64 now = 1765000000000;

    struct Case
    {
        juce::int64 nowMs, lifetimeSeconds, expected;
    };

    const Case cases[] = {
        { now, 3600, now + 3600000 },
        { now, -3600, now - 3600000 },
        { now, -9223372000000000, -9223370235000000000 },
        // The lifetime alone in milliseconds lies below the range; with now added it does not.
        { now, -9223372036854776, -9223370271854776000 },
        { -now, 9223372036854776, 9223370271854776000 },
        { -808, -9223372036854775, smallest },
        { -807, -9223372036854776, smallest },
        { 807, 9223372036854775, largest },
        { 808, 9223372036854775, largest },
        { now, smallest, smallest },
        { now, largest, largest },
        { smallest, -1, smallest },
        { largest, 1, largest },
        { smallest, largest, largest },
        { largest, smallest, smallest },
        { smallest, 9223372036854775, -808 },
        { largest, -9223372036854775, 807 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.nowMs) + " ms, " + std::to_string (c.lifetimeSeconds) + " s");
        EXPECT_EQ (User::expiryAfter (c.nowMs, c.lifetimeSeconds), c.expected);
    }
}

TEST_F (Account, NoSecretReachesTheLog)
{
    LogCapture log;
    // Cutting the reply at 90 characters leaves broken JSON, which reads as a connection problem.
    // The 503 then carries a full grant that must not be accepted.
    server.on ("POST", tokenPath, FakeReply::json (tokenReply ("3600").substr (0, 90)));
    user->login ("ann@example.com", password);
    waitForEvent ("loginFinished Failed to login, are you connected");

    server.on ("POST", tokenPath, FakeReply::json (tokenReply ("3600"), 503));
    user->login ("ann@example.com", password);
    // Four events: one start and one finish for each of the two attempts.
    ASSERT_TRUE (waitUntil ([&] { return recorder.events.size() == 4; }));

    const auto text = log.text();
    EXPECT_NE (text.find ("desktop/token"), std::string::npos);
    EXPECT_EQ (text.find (accessToken), std::string::npos) << text;
    EXPECT_EQ (text.find (refreshToken), std::string::npos) << text;
    // Neither the raw password nor its form-encoded form ("ss+word") may appear in the log,
    // although the request path must.
    EXPECT_EQ (text.find ("p&ss"), std::string::npos) << text;
    EXPECT_EQ (text.find ("ss+word"), std::string::npos) << text;
}

TEST_F (Account, ASecondLoginWhileOneIsUnderWayOnlyAnnouncesItsStart)
{
    server.on ("POST", tokenPath, FakeReply::json (tokenReply ("3600")));
    user->login ("ann@example.com", password);
    // The second call only adds a loginStarted. A single token request is sent, and the flow
    // finishes once.
    user->login ("ann@example.com", password);
    EXPECT_TRUE (user->isLoggingIn());
    waitForEvent ("loginFinished");
    EXPECT_EQ (recorder.events, juce::StringArray ({ "loginStarted", "loginStarted", "profileChanged", "loggedIn", "loginFinished |" }));
    EXPECT_EQ (countRequests (tokenPath), 1);
}

TEST_F (Account, TokenSignInWaitsForTheProfile)
{
    server.on ("GET", profilePath, FakeReply::json (profileJson));
    user->loginWithToken ("page-token", 4102444800000);
    // The user counts as signed in at once, before the profile answers, and the page token becomes
    // the bearer of the first request.
    EXPECT_TRUE (user->isSignedIn());
    waitForEvent ("loginFinished");
    EXPECT_EQ (recorder.events, juce::StringArray ({ "loginStarted", "profileChanged", "loggedIn", "loginFinished |" }));
    EXPECT_EQ (user->getEmail(), "ann@example.com");
    EXPECT_EQ (keyring->secrets[TokenStorage::accessTokenKey], "page-token");
    ASSERT_TRUE (waitUntil ([&] { return owned.changes.size() == 1; }));
    EXPECT_EQ (server.requests()[0].header ("authorization"), "Bearer page-token");

    recorder.events.clear();
    // An expiry of 0 while already signed in starts and finishes with no message and leaves the
    // current token unchanged.
    user->loginWithToken ("other-token", 0);
    EXPECT_EQ (recorder.events, juce::StringArray ({ "loginStarted", "loginFinished |" }));
    EXPECT_EQ (AccessToken::get(), "page-token");
}

TEST_F (Account, AFailedProfileEndsATokenSignInWithItsMessage)
{
    // A server error, a JSON array and plain text all end the token sign-in with the profile
    // message and fill in no email.
    const FakeReply failures[] = { FakeReply::json ("{}", 500), FakeReply::json ("[]", 200),
                                   FakeReply::text ("oops", "text/plain", 200) };

    for (const auto& failure : failures)
    {
        makeUser();
        server.on ("GET", profilePath, failure);
        user->loginWithToken ("page-token", 4102444800000);
        waitForEvent ("loginFinished");
        EXPECT_EQ (recorder.events, juce::StringArray ({ "loginStarted", "loginFinished Failed to request user profile.|" }));
        EXPECT_EQ (user->getEmail(), "");
    }

    makeUser();
    // An empty token fails at once with invalid data, without waiting for any reply.
    user->loginWithToken ({}, 0);
    EXPECT_EQ (recorder.events, juce::StringArray ({ "loginStarted", "loginFinished Server returned invalid data.|" }));
}

TEST_F (Account, AStoredTokenPastItsExpiryRestoresAndTheRejectedProfileSignsOut)
{
    keyring->available = false;
    settings().setValue (Settings::emailKey, "ann@example.com");
    // An expiry of 1000 ms lies long in the past, yet restore still signs in. Only the server's
    // rejection of the profile signs the user out.
    settings().setValue (Settings::expiresAtKey, "1000");
    settings().setValue (Settings::tokenKey, "stale-token");
    settings().setValue (Settings::refreshTokenKey, "stale-refresh");
    user->restore();
    EXPECT_TRUE (user->isSignedIn());
    EXPECT_EQ (user->getExpiresAt(), 1000);
    EXPECT_EQ (recorder.events, juce::StringArray ({ "loggedIn" }));

    server.on ("GET", profilePath, FakeReply::json (R"({"message": "Your session has ended."})", 401));
    user->fetchProfile();
    waitForEvent ("loggedOut");
    EXPECT_EQ (recorder.events, juce::StringArray ({ "loggedIn", "loggedOut Your session has ended." }));
    EXPECT_FALSE (user->isSignedIn());
    EXPECT_TRUE (AccessToken::isEmpty());
    // Signing out removes the stale tokens from the settings file as well.
    EXPECT_FALSE (settingsOnDisk().contains ("stale-"));
}

TEST_F (Account, ARejectedStatisticsCallSignsOut)
{
    signIn();
    server.on ("POST", statsPath, FakeReply::json (R"({"message": "Signed in elsewhere."})", 401));
    user->sendStats();
    waitForEvent ("loggedOut");
    EXPECT_TRUE (recorder.has ("loggedOut Signed in elsewhere."));
    EXPECT_FALSE (user->isSignedIn());
    EXPECT_TRUE (keyring->secrets.empty());
}

TEST_F (Account, StoredExpiriesReadOnlyAsWholeDecimalNumbers)
{
    // Surrounding spaces and a leading minus are accepted, and the int64 maximum reads exactly.
    // One past the maximum, trailing text, an empty string, a lone minus and exponent form all
    // read as 0.
    const std::pair<const char*, juce::int64> cases[] = {
        { "1700000000000", 1700000000000 },
        { " 42 ", 42 },
        { "-5", -5 },
        { "9223372036854775807", std::numeric_limits<juce::int64>::max() },
        { "9223372036854775808", 0 },
        { "12abc", 0 },
        { "", 0 },
        { "-", 0 },
        { "1e9", 0 },
    };

    for (const auto& [stored, expected] : cases)
    {
        settings().setValue (Settings::expiresAtKey, stored);
        user->load();
        EXPECT_EQ (user->getExpiresAt(), expected) << stored;
    }
}

TEST_F (Account, LogoutOutcomes)
{
    // Logging out while signed out finishes at once, with no request.
    user->logout();
    EXPECT_EQ (recorder.events, juce::StringArray ({ "logoutStarted", "logoutFinished " }));
    EXPECT_EQ (server.requestCount(), 0u);

    struct Case
    {
        FakeReply reply;
        const char* finished;
        bool signedOut;
    };

    // A server error or a body that is not JSON leaves the user signed in, each with its own
    // message. A 401 or a 200 signs out and finishes with no message.
    const Case cases[] = {
        { FakeReply::json ("{}", 500), "logoutFinished Failed to logout. Please contact us.", false },
        { FakeReply::text ("<html/>", "text/html", 200), "logoutFinished Failed to reach server, are you connected to the internet?", false },
        { FakeReply::json ("{}", 401), "logoutFinished ", true },
        { FakeReply::json ("{}", 200), "logoutFinished ", true },
    };

    for (const auto& c : cases)
    {
        // Signs in again only when the previous case signed the user out.
        if (! user->isSignedIn())
            signIn();

        server.on ("POST", logoutPath, c.reply);
        recorder.events.clear();
        // logout is called twice in a row, and only the final event and the sign-out state are
        // checked.
        user->logout();
        user->logout();
        waitForEvent ("logoutFinished");
        EXPECT_EQ (recorder.events[recorder.events.size() - 1], c.finished);
        EXPECT_EQ (recorder.has ("loggedOut"), c.signedOut);
        EXPECT_EQ (user->isSignedIn(), ! c.signedOut);
    }

    // Every logout request carried the signed-in bearer.
    for (const auto& request : server.requests())
    {
        if (request.path == logoutPath)
        {
            EXPECT_EQ (request.header ("authorization"), std::string ("Bearer ") + accessToken);
        }
    }
}

/** What the sign-out clean-up must leave or remove, seen at the moment a bundle is uninstalled. */
class UninstallWitness final : public PluginManager::Listener
{
public:
    // Records which of the database file, the wishlist file and the host folder still exist when
    // the bundle is uninstalled. All three present means the uninstall ran before they were
    // removed.
    void assetUninstalled (std::shared_ptr<Plugin> asset, Bundle*) override
    {
        const auto data = getAppDataFolder();
        seen.add (asset->getId() + (PluginDatabase::getFile().existsAsFile() ? " database" : "")
                  + (data.getChildFile (WishlistManager::fileName).existsAsFile() ? " wishlist" : "")
                  + (data.getChildFile ("resolume7_win64").isDirectory() ? " host folder" : ""));
    }

    juce::StringArray seen;
};

class SignOut : public Account
{
protected:
    // Two host configs are written before the scan, and arena is made active. setSurroundings
    // gives the user the applications, wishlist and image cache that sign-out cleans up and that
    // the stats request reports.
    void SetUp() override
    {
        Account::SetUp();
        writeHostConfig ("Resolume Avenue 6", "6.1.2.3");
        writeHostConfig ("Resolume Arena", "7.4.1.5");
        applications = std::make_unique<ApplicationManager>();
        applications->scan();
        applications->setActiveApplication (applications->getApplication ("arena"));
        imageCache = zentrova::test::makeTempFolder ("image-cache");
        user->setSurroundings ({ applications.get(), &wishlist, imageCache });
    }

    void TearDown() override
    {
        // The User is dropped before the ApplicationManager it was given, so the User is gone
        // before the manager is destroyed.
        Account::TearDown();
        applications.reset();
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Resolume Avenue 6").deleteRecursively();
        juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Resolume Arena").deleteRecursively();
    }

    std::unique_ptr<ApplicationManager> applications;
    WishlistManager wishlist;
    juce::File imageCache;
};

TEST_F (SignOut, StatisticsReportTheHostsWithTheActiveOneMarked)
{
    signIn();
    server.on ("POST", statsPath, FakeReply::json ("{}"));
    user->sendStats();
    ASSERT_TRUE (waitUntil ([&] { return countRequests (statsPath) == 1; }));

    for (const auto& request : server.requests())
    {
        if (request.path != statsPath)
            continue;

        // The hosts are the last six form fields: avenue6 at index 0, inactive, and arena at index
        // 1, active.
        const Form hosts (request.form.end() - 6, request.form.end());
        EXPECT_EQ (hosts, (Form { { "applications[0][name]", "avenue6" }, { "applications[0][version]", "6.1.2.3" },
                                  { "applications[0][active]", "0" }, { "applications[1][name]", "arena" },
                                  { "applications[1][version]", "7.4.1.5" }, { "applications[1][active]", "1" } }));
        EXPECT_EQ (request.header ("authorization"), std::string ("Bearer ") + accessToken);
    }
}

TEST_F (SignOut, CleansUpInOrderAndRemovesTheTokensEverywhere)
{
    signIn();
    const auto data = getAppDataFolder();

    const auto plugin = plugins->getOrCreatePlugin ("101").first;
    const auto bundle = plugin->getOrCreateBundle ("resolume7_win64", Version ({ 1, 0 }));
    const auto installed = getPluginFolder ("resolume7_win64").getChildFile ("KaleidoBloom.dll");
    installed.getParentDirectory().createDirectory();
    installed.replaceWithText ("plug-in");
    bundle->setInstallPath (installed);

    PluginDatabase::getFile().replaceWithText ("<plugins/>");
    wishlist.add ("101");
    wishlist.add ("102");
    data.getChildFile ("browser_user_data/Cookies").create();
    imageCache.getChildFile ("0123abcd").create();
    data.getChildFile ("resolume6_win64/Old.dll").create();
    // An unrelated file in the app data folder must survive the clean-up, while both host folders,
    // the browser data and the image cache must go.
    data.getChildFile ("keep.txt").replaceWithText ("not the account's");

    UninstallWitness witness;
    plugins->addListener (&witness);
    server.on ("POST", logoutPath, FakeReply::json ("{}"));
    recorder.events.clear();
    user->logout();
    waitForEvent ("logoutFinished");
    plugins->removeListener (&witness);

    EXPECT_EQ (recorder.events, juce::StringArray ({ "logoutStarted", "loggedOut ", "logoutFinished " }));
    // A single uninstall of 101, seen while the database, wishlist and host folder still existed.
    EXPECT_EQ (witness.seen, juce::StringArray ({ "101 database wishlist host folder" }));
    EXPECT_FALSE (bundle->isInstalled());
    EXPECT_FALSE (installed.exists());
    EXPECT_FALSE (PluginDatabase::getFile().exists());
    EXPECT_EQ (wishlist.size(), 0);
    EXPECT_FALSE (data.getChildFile (WishlistManager::fileName).exists());
    EXPECT_FALSE (data.getChildFile ("browser_user_data").exists());
    EXPECT_FALSE (imageCache.exists());
    EXPECT_FALSE (data.getChildFile ("resolume7_win64").exists());
    EXPECT_FALSE (data.getChildFile ("resolume6_win64").exists());
    EXPECT_TRUE (data.getChildFile ("keep.txt").existsAsFile());

    EXPECT_FALSE (user->isSignedIn());
    EXPECT_TRUE (AccessToken::isEmpty());
    EXPECT_EQ (user->getEmail(), "");
    EXPECT_TRUE (user->getDiscounts().isEmpty());
    EXPECT_TRUE (keyring->secrets.empty());
    const auto onDisk = settingsOnDisk();
    EXPECT_FALSE (onDisk.contains (accessToken));
    EXPECT_FALSE (onDisk.contains ("ann@example.com"));
    // The final owned change lists nothing owned, nothing added and 101 removed.
    EXPECT_EQ (owned.changes[owned.changes.size() - 1], " |  | 101");

    // Restoring from the keyring left after sign-out must not sign in.
    makeUser (keyring->secrets);
    user->restore();
    EXPECT_FALSE (user->isSignedIn());
}

TEST_F (SignOut, AnAnswerMeantForTheOldAccountArrivesToNobody)
{
    signIn();
    const auto ownedBefore = owned.changes.size();

    // The profile and owned-asset answers of the signed-out account must not fill in the new state.
    zentrova::test::ReplyGate profile, store;
    // Each ReplyGate holds its reply until opened, so both answers arrive only after the local
    // sign-out.
    server.on ("GET", profilePath, profile.hold (FakeReply::json (profileJson)));
    server.on ("GET", storePath, store.hold (FakeReply::json (R"({"data": [{"id": "101"}]})")));
    user->fetchProfile();
    user->getStore().refresh();
    ASSERT_TRUE (waitUntil ([&] { return profile.arrived && store.arrived; }));

    recorder.events.clear();
    user->signOutLocally ("Your session has ended.");
    profile.open();
    store.open();
    ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));
    zentrova::test::pumpMessages();

    EXPECT_EQ (recorder.events, juce::StringArray ({ "loggedOut Your session has ended." }));
    EXPECT_EQ (user->getEmail(), "");
    // Exactly one more owned change, not two, so the held store answer did not refill the store.
    EXPECT_EQ (owned.changes.size(), ownedBefore + 1);
}

TEST_F (Account, OwnedAssetsAreMarkedInTheCatalogueAndUnknownOnesAreAdded)
{
    const auto known = plugins->getOrCreatePlugin ("101").first;
    known->parse (juce::JSON::parse (R"({"id": "101", "name": "Kaleido Bloom", "type": "plugin_effect", "description": "Blooms"})"));
    const auto formerlyOwned = plugins->getOrCreatePlugin ("102").first;

    // Before sign-in, 102 is marked owned through a direct store update. The store reply at
    // sign-in lists 101 and 777 but not 102.
    OwnedAssetMarker marker (*plugins, user->getStore());
    user->getStore().addListener (&marker);
    user->getStore().update ({ { "102", "Garden" } });
    EXPECT_TRUE (formerlyOwned->isOwned());

    server.on ("GET", storePath, FakeReply::json (R"({"data": [{"id": "101", "name": "Kaleido Bloom"}, {"id": "777", "name": "Secret Garden"}]})"));
    signIn();
    user->getStore().removeListener (&marker);

    EXPECT_TRUE (known->isOwned());
    EXPECT_EQ (known->getName(), "Kaleido Bloom");
    EXPECT_EQ (known->getType(), "plugin_effect");
    EXPECT_FALSE (formerlyOwned->isOwned());

    // 777 was not in the catalogue, so it is created from the store entry with its name and an
    // empty description. The known 101 keeps the type it was parsed with.
    const auto added = plugins->findPlugin ("777");
    ASSERT_NE (added, nullptr);
    EXPECT_TRUE (added->isOwned());
    EXPECT_EQ (added->getName(), "Secret Garden");
    EXPECT_EQ (added->getDescription(), "");
    EXPECT_EQ (owned.changes[owned.changes.size() - 1], "101,777 | 101,777 | 102");
}
