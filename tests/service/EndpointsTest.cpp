/*
 * Tests the request builders against a fake API server whose address is passed in through
 * ZENTROVA_API_URL. The suite runs twice, signed in with a token and signed out with an empty one.
 * Each case builds its request, sends it with send(), and compares the recorded method, path, raw
 * query, form fields and headers with its expectations. Further tests cover media and download
 * requests, keeping the token from other origins, and the register and update-feed addresses built
 * from the environment.
 */
#include "platform/MachineFingerprint.h"
#include "platform/MachineIdentifier.h"
#include "platform/SystemInfo.h"
#include "service/AccessToken.h"
#include "service/Endpoints.h"
#include "service/ServiceConfig.h"
#include "tests/service/RequestTestSupport.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LoginForm.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::RecordedRequest;
using zentrova::test::RecordingListener;
using Form = std::vector<std::pair<std::string, std::string>>;

// Whether a case expects an Authorization header: never, always (a bare "Bearer" when signed out),
// or only when a token is set.
enum class Bearer
{
    never,
    always,
    whenSignedIn
};

struct EndpointCase
{
    const char* name;
    // Stored as a builder rather than a request, so each run builds a fresh request after SetUp
    // has set the token.
    std::function<std::shared_ptr<Request>()> build;
    const char* method;
    const char* path;
    const char* rawQuery;
    Bearer bearer;
    // Called at check time; statsForm asks the system for its values then. The expected fields are
    // compared in order.
    std::function<Form()> form;
};

std::string str (const juce::String& s) { return s.toStdString(); }

Form loginForm()
{
    // Same address and password as the login case; the shared helper supplies the fields the login
    // form should carry.
    return zentrova::test::expectedLoginForm ("ann@example.com", "p&ss word");
}

Form statsForm()
{
    // Each application becomes indexed name, version and active fields, with true and false sent
    // as "1" and "0".
    return { { "system_os", "win64" },
             { "system_version", str (SystemInfo::getOperatingSystemName()) },
             { "system_name", str (SystemInfo::getComputerHostName()) },
             { "c", str (endpoints::createStatsChecksum()) },
             { "c2", str (MachineIdentifier::get()) },
             { "app_version", "1.0.103" },
             { "applications[0][name]", "Arena" },
             { "applications[0][version]", "7.4.1.0" },
             { "applications[0][active]", "1" },
             { "applications[1][name]", "Wire" },
             { "applications[1][version]", "7.0.0.0" },
             { "applications[1][active]", "0" } };
}

juce::NamedValueSet orderValues()
{
    juce::NamedValueSet values;
    values.set ("payment_method_type", "card");
    // Integer 12 is expected to arrive as the form value "12".
    values.set ("amount", 12);
    return values;
}

Form none() { return {}; }

std::vector<EndpointCase> endpointCases()
{
    using namespace endpoints;
    // Rate cases: a rating outside 0 to 1 (1.5 or -0.1) is left out, and an empty description is
    // left out too. The hostile-email case expects the whole address, with its slash, dots, '?'
    // and '#', to arrive inside the path with an empty query.
    return {
        { "login", [] { return createLoginRequest ("ann@example.com", "p&ss word"); }, "POST", "/v1/desktop/token", "", Bearer::never, loginForm },
        { "profile", [] { return createProfileRequest(); }, "GET", "/v1/user", "", Bearer::always, none },
        { "logout", [] { return createLogoutRequest(); }, "POST", "/v1/user/logout", "", Bearer::always, none },
        { "store", [] { return createUserStoreRequest(); }, "GET", "/v1/user/store", "", Bearer::always, none },
        { "stats", [] { return createStatsRequest ({ { "Arena", "7.4.1.0", true }, { "Wire", "7.0.0.0", false } }); },
          "POST", "/v1/desktop/stats", "", Bearer::always, statsForm },
        { "rate", [] { return createRateAssetRequest ("42", 0.8, "Lovely"); }, "POST", "/v1/user/ratings", "", Bearer::always,
          [] { return Form { { "asset_id", "42" }, { "rating", "0.8" }, { "description", "Lovely" } }; } },
        { "rate out of range", [] { return createRateAssetRequest ("42", 1.5, {}); }, "POST", "/v1/user/ratings", "", Bearer::always,
          [] { return Form { { "asset_id", "42" } }; } },
        { "rate negative", [] { return createRateAssetRequest ("42", -0.1, "Meh"); }, "POST", "/v1/user/ratings", "", Bearer::always,
          [] { return Form { { "asset_id", "42" }, { "description", "Meh" } }; } },
        { "ratings", [] { return createAssetRatingsRequest ("42"); }, "GET", "/v1/assets/42/ratings", "", Bearer::whenSignedIn, none },
        { "feedback", [] { return createFeedbackRequest ("Great app"); }, "POST", "/v1/user/feedback", "", Bearer::always,
          [] { return Form { { "feedback", "Great app" } }; } },
        { "autocomplete", [] { return createAutoCompleteRequest(); }, "GET", "/v1/autocomplete", "", Bearer::never, none },
        { "catalogue", [] { return createCatalogueRequest(); }, "GET", "/v4/assets",
          "include=tags,bundles,bundles.scopes,author&page[number]=1&page[size]=2000", Bearer::whenSignedIn, none },
        { "asset", [] { return createAssetRequest ("42", "bundles,tags"); }, "GET", "/v1/user/assets/42", "include=bundles,tags",
          Bearer::whenSignedIn, none },
        { "related", [] { return createRelatedAssetsRequest ("42"); }, "GET", "/v1/assets/42/related",
          "page[number]=1&page[size]=3", Bearer::whenSignedIn, none },
        { "order", [] { return createOrderRequest ("42"); }, "POST", "/v1/user/orders", "", Bearer::always,
          [] { return Form { { "asset_id", "42" }, { "payment_method_type", "" } }; } },
        { "get order", [] { return createGetOrderRequest ("o-7"); }, "GET", "/v1/user/orders/o-7", "", Bearer::always, none },
        { "update order", [] { return createUpdateOrderRequest ("o-7", orderValues()); }, "POST", "/v1/user/orders/o-7", "",
          Bearer::always, [] { return Form { { "payment_method_type", "card" }, { "amount", "12" } }; } },
        { "pay order", [] { return createPayOrderRequest ("o-7", orderValues()); }, "POST", "/v1/user/orders/o-7/pay", "",
          Bearer::always, [] { return Form { { "payment_method_type", "card" }, { "amount", "12" } }; } },
        { "email lookup", [] { return createEmailLookupRequest ("ann@example.com"); }, "GET", "/v1/users/email/ann@example.com", "",
          Bearer::never, none },
        { "hostile email", [] { return createEmailLookupRequest ("a/../b?c#d@x.org"); }, "GET", "/v1/users/email/a/../b?c#d@x.org", "",
          Bearer::never, none },
    };
}

class EndpointsTest : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        // The environment must be set before reloading the config, or requests go to the previous
        // address.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        // An empty token stands for signed out.
        AccessToken::set (GetParam() ? "tok-123" : "");
    }

    void TearDown() override { AccessToken::set ({}); }

    // Clears earlier records, waits for the request to finish, and returns the first recorded
    // request, or an empty one if none arrived so the later checks fail.
    RecordedRequest send (const std::shared_ptr<Request>& request)
    {
        server.clearRequests();
        RecordingListener listener;
        // Text responses keep the reply in memory, so nothing is written to disk.
        request->setResponseKind (Request::Text);
        request->addListener (&listener)->start();
        EXPECT_TRUE (listener.waitForFinish());
        // The listener is removed before it goes out of scope at the end of this method.
        request->removeListener (&listener);
        const auto requests = server.requests();
        return requests.empty() ? RecordedRequest() : requests.front();
    }

    FakeServer server;
};

TEST_P (EndpointsTest, EveryBuilderSendsItsMethodPathParametersAndHeaders)
{
    const bool signedIn = GetParam();

    for (const auto& c : endpointCases())
    {
        SCOPED_TRACE (c.name);
        const auto received = send (c.build());

        EXPECT_EQ (c.method, received.method);
        EXPECT_EQ (c.path, received.path);
        EXPECT_EQ (c.rawQuery, received.rawQuery);
        EXPECT_EQ (c.form(), received.form);
        EXPECT_EQ ("1.0.103", received.header ("App-Version"));

        // For example, a whenSignedIn case in the signed-out run expects no header, while an
        // always case expects one in both runs.
        const bool expectBearer = c.bearer == Bearer::always || (c.bearer == Bearer::whenSignedIn && signedIn);
        EXPECT_EQ (expectBearer, received.hasHeader ("Authorization"));
        if (expectBearer)
        {
            EXPECT_EQ (signedIn ? "Bearer tok-123" : "Bearer", received.header ("Authorization"));
        }
    }
}

// Media files carry neither the version nor the token; a download from the API's own origin
// carries the token but not the version.
TEST_P (EndpointsTest, MediaAndDownloadRequestsCarryNoVersionHeader)
{
    const auto frontpage = send (endpoints::createFrontpageRequest());
    EXPECT_EQ ("/storage/app/media/frontpage.xml", frontpage.path);
    EXPECT_FALSE (frontpage.hasHeader ("App-Version"));
    EXPECT_FALSE (frontpage.hasHeader ("Authorization"));
    EXPECT_EQ ("/storage/app/media/badges.xml", send (endpoints::createBadgesRequest()).path);

    server.on ("GET", "/bundle.zip", FakeReply::text ("zip", "application/zip"));
    const auto file = zentrova::test::makeTempFolder ("endpoint").getChildFile ("a.zip");
    auto download = endpoints::createDownloadRequest (juce::URL (server.url() + "/bundle.zip"), file);
    // The test expects downloads to follow no redirects and to write their body to the given file.
    EXPECT_EQ (0, download->getMaxRedirects());
    EXPECT_EQ (Request::File, download->getResponseKind());
    const auto received = send (download);
    EXPECT_FALSE (received.hasHeader ("App-Version"));
    EXPECT_TRUE (received.hasHeader ("Authorization"));
}

TEST_P (EndpointsTest, TheTokenNeverGoesToAnotherOrigin)
{
    // A second fake server has another port and so another origin from the API server.
    FakeServer media;
    media.on ("GET", "/bundle.zip", FakeReply::text ("zip", "application/zip"));
    const auto file = zentrova::test::makeTempFolder ("endpoint").getChildFile ("a.zip");
    auto download = endpoints::createDownloadRequest (juce::URL (media.url() + "/bundle.zip"), file);

    RecordingListener listener;
    download->addListener (&listener)->start();
    ASSERT_TRUE (listener.waitForFinish());
    // Exactly one request reached the other server, and it must lack the token.
    ASSERT_EQ (1u, media.requestCount());
    EXPECT_FALSE (media.requests()[0].hasHeader ("Authorization"));
}

// Names the two runs SignedIn and SignedOut.
INSTANTIATE_TEST_SUITE_P (SignedInAndOut, EndpointsTest, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "SignedIn" : "SignedOut"; });

TEST (EndpointUrls, RegisterAndFeedAddresses)
{
    // Both variables are set before the reload so the builders see the example hosts.
    setenv ("ZENTROVA_API_URL", "https://api.example.com", 1);
    setenv ("ZENTROVA_PAGES_URL", "https://pages.example.com", 1);
    ServiceConfig::reloadFromEnvironment();

    EXPECT_EQ ("https://api.example.com/v2/bundles/win64/1.0.103/cast", endpoints::createUpdateFeedUrl ("v2").toString (true));
    EXPECT_EQ ("https://api.example.com/v1/bundles/win64/1.0.103/cast", endpoints::createUpdateFeedUrl ("v1").toString (true));

    const auto reg = endpoints::createRegisterUrl();
    EXPECT_EQ ("https://pages.example.com/inapp/register", reg.toString (false));
    const juce::StringArray expectedNames { "system_os", "system_version", "system_name", "system_hash",
                                            "system_id", "app_version", "skip_billing" };
    EXPECT_EQ (expectedNames, reg.getParameterNames());
    // The seventh parameter, skip_billing, is expected to be "1".
    EXPECT_EQ ("1", reg.getParameterValues()[6]);

    // Unsetting and reloading afterwards keeps these hosts from leaking into later tests.
    unsetenv ("ZENTROVA_PAGES_URL");
    unsetenv ("ZENTROVA_API_URL");
    ServiceConfig::reloadFromEnvironment();
}
}
