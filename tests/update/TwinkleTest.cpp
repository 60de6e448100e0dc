/*
 * Checks that Twinkle drives an update-check library through the UpdateCheckLibrary interface in a
 * fixed order and with the values it was given. A recording library appends one text line per call
 * to a vector owned by the fixture, and each test compares that log with what it expects. Tests
 * reset the Twinkle pointer to destroy it, which adds the final cleanup entry to the log. Other
 * tests cover option checks, the https-only appcast rule, the instance accessor and the built-in
 * key text.
 */
#include "tests/support/TestEnvironment.h"
#include "update/Twinkle.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
/** Records each call of the library with its values. */
class FakeUpdateCheckLibrary : public UpdateCheckLibrary
{
public:
    // The log is held by reference, so it must outlive this object. The fixture declares calls
    // before twinkle, so calls is destroyed last.
    explicit FakeUpdateCheckLibrary (std::vector<std::string>& callLog) : calls (callLog) {}

    void setAppcastUrl (const juce::String& url) override { record ("setAppcastUrl " + url); }
    void setDsaPubPem (const juce::String& pem) override { record ("setDsaPubPem " + pem); }
    void setAppDetails (const juce::String& company, const juce::String& name, const juce::String& version) override
    {
        record ("setAppDetails " + company + "|" + name + "|" + version);
    }
    void setCanShutdownCallback (CanShutdownCallback callback) override
    {
        // The callback is called at registration so the log can show its answer; a null callback
        // is logged as -1. The first test expects Twinkle's callback to answer 1.
        record ("setCanShutdownCallback answering " + juce::String (callback != nullptr ? callback() : -1));
    }
    void setShutdownRequestCallback (ShutdownRequestCallback callback) override
    {
        // This compares the function pointer itself, so the log only shows whether exactly
        // Twinkle::requestShutdown was registered, not what that function does.
        record (callback == &Twinkle::requestShutdown ? "setShutdownRequestCallback requestShutdown"
                                                      : "setShutdownRequestCallback other");
    }
    void setUpdateCheckInterval (int seconds) override { record ("setUpdateCheckInterval " + juce::String (seconds)); }
    void init() override { record ("init"); }
    void checkUpdateWithUi() override { record ("checkUpdateWithUi"); }
    void checkUpdateWithoutUi() override { record ("checkUpdateWithoutUi"); }
    void cleanup() override { record ("cleanup"); }

private:
    void record (const juce::String& call) { calls.push_back (call.toStdString()); }

    std::vector<std::string>& calls;
};

// A short PEM-shaped text with CRLF line ends, which the first test expects to reach setDsaPubPem
// unchanged.
const char* const pem = "-----BEGIN PUBLIC KEY-----\r\nTUlJ\r\n-----END PUBLIC KEY-----\r\n";

// The default appcast uses https, so init accepts it; tests pass another URL to see a refusal, or
// to see that a second init ignores it.
Twinkle::Options makeOptions (const juce::String& appcast = "https://api.zentrova.com/v1/bundles/win64/1.0.103/cast?beta=1")
{
    return { juce::URL (appcast), "Zentrova", "Kelvanix", "1.0.103", pem };
}

class TwinkleTest : public ::testing::Test
{
protected:
    std::vector<std::string> calls;
    // Each test gets a fresh Twinkle whose library writes into calls.
    std::unique_ptr<Twinkle> twinkle = std::make_unique<Twinkle> (std::make_unique<FakeUpdateCheckLibrary> (calls));
};

// The log must hold exactly ten entries: six setters, init, two checks and the cleanup that
// destruction adds.
TEST_F (TwinkleTest, TheTenCallsGoToTheLibraryInOrderWithTheirValues)
{
    // An empty string means success; any failure comes back as a message text.
    EXPECT_EQ ("", twinkle->init (makeOptions()));
    EXPECT_TRUE (twinkle->isInitialised());
    twinkle->checkForUpdatesWithUi();
    twinkle->checkForUpdatesWithoutUi();
    twinkle.reset();

    // All setters must come before init, the checks after it, and cleanup last.
    const std::vector<std::string> expected = {
        "setAppcastUrl https://api.zentrova.com/v1/bundles/win64/1.0.103/cast?beta=1",
        std::string ("setDsaPubPem ") + pem,
        "setAppDetails Kelvanix|Zentrova|1.0.103",
        "setCanShutdownCallback answering 1",
        "setShutdownRequestCallback requestShutdown",
        "setUpdateCheckInterval 3600",
        "init",
        "checkUpdateWithUi",
        "checkUpdateWithoutUi",
        "cleanup",
    };
    EXPECT_EQ (expected, calls);
}

TEST_F (TwinkleTest, ASecondInitLeavesTheLibraryAlone)
{
    ASSERT_EQ ("", twinkle->init (makeOptions()));
    // Counting the entries lets the second init be checked by size alone, because any library call
    // would grow the log.
    const auto callsAfterFirst = calls.size();

    // The second init still reports success, even with a different appcast, while making no
    // library call.
    EXPECT_EQ ("", twinkle->init (makeOptions ("https://elsewhere.example.com/cast")));
    EXPECT_EQ (callsAfterFirst, calls.size());
}

TEST_F (TwinkleTest, OnlyAnAppcastWhoseSchemeIsExactlyHttpsStartsTheLibrary)
{
    // Plain http, upper-case HTTPS and an empty URL are all refused, so the scheme match is
    // case-sensitive, and every refusal gives the same message.
    for (const auto* appcast : { "http://api.zentrova.com/v1/cast", "HTTPS://api.zentrova.com/v1/cast", "" })
    {
        EXPECT_FALSE (Twinkle::isAcceptableAppcast (juce::URL (appcast))) << appcast;
        EXPECT_EQ ("appcastUrl is not https", twinkle->init (makeOptions (appcast))) << appcast;
    }

    // Only the predicate sees the good URL. Twinkle was never initialised, so the checks and
    // destruction below must add nothing to the log.
    EXPECT_TRUE (Twinkle::isAcceptableAppcast (juce::URL ("https://api.zentrova.com/v1/cast")));
    twinkle->checkForUpdatesWithUi();
    twinkle->checkForUpdatesWithoutUi();
    twinkle.reset();
    EXPECT_TRUE (calls.empty());
}

TEST_F (TwinkleTest, EachMissingOptionIsNamedAndNothingIsCalled)
{
    // Member pointers let one loop blank each required field in turn and match it to the error
    // that names it.
    const std::vector<std::pair<juce::String Twinkle::Options::*, const char*>> cases = {
        { &Twinkle::Options::appName, "appName not set" },
        { &Twinkle::Options::appCompany, "appCompany not set" },
        { &Twinkle::Options::appVersion, "appVersion not set" },
        { &Twinkle::Options::dsaPubPem, "dsaPubPem not set" },
    };

    for (const auto& [field, error] : cases)
    {
        auto options = makeOptions();
        options.*field = {};
        EXPECT_EQ (juce::String (error), twinkle->init (options));
    }

    auto nothing = makeOptions();
    nothing.appName = nothing.appCompany = {};
    // With both fields blank only appName is named, so appName is checked first and only the first
    // problem is reported.
    EXPECT_EQ ("appName not set", twinkle->init (nothing));

    EXPECT_FALSE (twinkle->isInitialised());
    twinkle.reset();
    EXPECT_TRUE (calls.empty());
}

// getInstance returns the same object on each call and nullptr once that object has been deleted,
// so deletion must clear the stored pointer.
TEST (TwinkleInstance, OneInstancePerRunAndNoneAfterItWasDeleted)
{
    auto* first = Twinkle::getInstance();
    ASSERT_NE (nullptr, first);
    EXPECT_EQ (first, Twinkle::getInstance());
    EXPECT_FALSE (first->isInitialised());

    delete first;
    EXPECT_EQ (nullptr, Twinkle::getInstance());
}

TEST (TwinkleKey, TheUpdateCheckKeyIsAPemTextWithWindowsLineEnds)
{
    // Only the shape is checked: the exact length, the PEM header and footer with CRLF, and no
    // lone CR or LF left once every CRLF pair is removed.
    const auto key = Twinkle::getUpdateCheckPublicKey();
    EXPECT_EQ (2270, key.length());
    EXPECT_TRUE (key.startsWith ("-----BEGIN PUBLIC KEY-----\r\n"));
    EXPECT_TRUE (key.endsWith ("-----END PUBLIC KEY-----\r\n"));
    EXPECT_FALSE (key.replace ("\r\n", "").containsAnyOf ("\r\n"));
    EXPECT_EQ (Twinkle::allowShutdown, Twinkle::canShutdown());
}
}
