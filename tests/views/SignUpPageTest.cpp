#include "platform/MachineFingerprint.h"
#include "platform/MachineIdentifier.h"
#include "platform/SystemInfo.h"
#include "tests/support/FramedRace.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PageGate.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebEngineProcesses.h"
#include "tests/views/AccountTestSupport.h"
#include "platform/WebViewHelper.h"
#include "service/Endpoints.h"
#include "views/WelcomeView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

constexpr const char* lookupPath = "/v1/users/email/new@example.com";
constexpr const char* registerPath = "/inapp/register";

/** How often the text holds the word. */
int countOf (const std::string& text, const std::string& word)
{
    int count = 0;

    for (auto at = text.find (word); at != std::string::npos; at = text.find (word, at + word.size()))
        ++count;

    return count;
}

std::string redirectPage (const std::string& target)
{
    return "<html><body>Register<script>window.location.href = '" + target + "';</script></body></html>";
}

/** The wizard on the registration page of a new address, in a window of its own so that the
    embedded browser can load. */
class SignUpPageTest : public zentrova::test::AccountPagesTest
{
protected:
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        AccountPagesTest::SetUp();
        server.on ("GET", lookupPath, FakeReply::json (R"({"message": "Not found"})", 404));
        server.on ("GET", "/v1/user", FakeReply::json (R"({"first_name": "Nia", "email": "new@example.com"})"));
        window.setBounds (0, 0, 1000, 800);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    void TearDown() override
    {
        wizard.reset();
        window.removeFromDesktop();
        AccountPagesTest::TearDown();
    }

    void reachRegistrationPage (const std::string& page)
    {
        server.on ("GET", registerPath, FakeReply::text (page, "text/html"));
        showRegistrationPage();
    }

    void showRegistrationPage (const juce::String& banner = {})
    {
        wizard = std::make_unique<WelcomeView> (user, banner);
        window.addAndMakeVisible (*wizard);
        wizard->setBounds (window.getLocalBounds());
        wizard->getEmailView().getEmailField().setText ("new@example.com");
        click (wizard->getEmailView().getNextButton());
        ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signUp(); }));
    }

    SignUpView& signUp() { return wizard->getSignUpView(); }

    std::string resultUrl (const std::string& query) const { return server.url() + "/inapp/register/done?" + query; }

    juce::Component window;
    std::unique_ptr<WelcomeView> wizard;
};
}

TEST_F (SignUpPageTest, AnUnknownAddressLeadsHereWithTheAddressKeptAndTheBannerCleared)
{
    server.on ("GET", registerPath, FakeReply::text ("<html><body>Register</body></html>", "text/html"));
    showRegistrationPage ("Your session ended.");

    auto& emailPage = wizard->getEmailView();
    EXPECT_EQ (user->getEmail(), "new@example.com");
    EXPECT_EQ (emailPage.getEmailField().getText(), "");
    EXPECT_EQ (emailPage.getErrorText(), "");
    EXPECT_FALSE (emailPage.getHelpButton().isVisible());
    EXPECT_EQ (wizard->getMessage(), "");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    EXPECT_FALSE (signUp().getBackButton().isVisible()) << "the registration page belongs to the registration";
    EXPECT_EQ (signUp().getBrowser()->getBounds(), signUp().getLocalBounds());
}

TEST_F (SignUpPageTest, TheRegistrationPageCarriesTheMachineAndSignsTheNewUserIn)
{
    reachRegistrationPage (redirectPage (resultUrl ("jc=1&token=fresh-token&expires_in=3600")));
    ASSERT_TRUE (waitUntil ([&] { return wizard->getParentComponent() == nullptr; }, webWaitMs));
    EXPECT_TRUE (user->isSignedIn());
    EXPECT_EQ (user->getToken(), "fresh-token");
    EXPECT_GT (user->getExpiresAt(), juce::Time::currentTimeMillis() + 3500 * 1000);

    const zentrova::test::RecordedRequest* page = nullptr;
    const auto requests = server.requests();
    for (const auto& request : requests)
        if (request.path == registerPath)
            page = &request;

    ASSERT_NE (page, nullptr);
    EXPECT_EQ (page->queryValue ("system_os"), "win64");
    EXPECT_EQ (page->queryValue ("system_name"), SystemInfo::getComputerHostName().toStdString());
    EXPECT_EQ (page->queryValue ("system_hash"), MachineFingerprint::get().toStdString());
    EXPECT_EQ (page->queryValue ("system_id"), MachineIdentifier::get().toStdString());
    EXPECT_EQ (page->queryValue ("email"), "new@example.com");
}

TEST_F (SignUpPageTest, ResultPagesEndTheFlow)
{
    struct Case
    {
        const char* query;
        bool backToEmail;
        const char* panel;   // empty: no error panel
    };

    const Case cases[] = {
        { "je=user_cancelled", true, "" },
        { "je=Email%20already%20taken", false, "Email already taken" },
        { "jc=1&expires_in=3600", false, SignUpView::loginFailedText },
        { "jc=1&token=t&expires_in=-5", false, SignUpView::loginFailedText },
        { "jc=1&token=t&expires_in=-9223372036854775807", false, SignUpView::loginFailedText },
        { "jc=1&token=t&expires_in=-9223372036854775808", false, SignUpView::loginFailedText },
        { "jc=1&token=t&expires_in=-99999999999999999999999", false, SignUpView::loginFailedText },
    };

    reachRegistrationPage ("<html><body>Register</body></html>");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));

    for (const auto& c : cases)
    {
        if (wizard->getCurrentPage() != &signUp())
        {
            wizard->getEmailView().getEmailField().setText ("new@example.com");
            click (wizard->getEmailView().getNextButton());
            ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signUp(); }));
        }

        ASSERT_TRUE (signUp().getBrowser()->handleInAppUrl (resultUrl (c.query), server.url())) << c.query;
        EXPECT_EQ (wizard->getCurrentPage() == &wizard->getEmailView(), c.backToEmail) << c.query;
        const juce::String panel (c.panel);
        ASSERT_EQ (signUp().getErrorPanel() != nullptr, panel.isNotEmpty()) << c.query;
        if (panel.isNotEmpty())
        {
            EXPECT_EQ (signUp().getErrorPanel()->getMessage(), panel);
            EXPECT_FALSE (user->isSignedIn());
            click (signUp().getErrorPanel()->getCloseButton());
            EXPECT_EQ (wizard->getCurrentPage(), &wizard->getEmailView());
        }
    }
}

TEST_F (SignUpPageTest, TheLoadingCaptionShowsOnlyAfterAWhile)
{
    zentrova::test::ReplyGate gate;
    server.on ("GET", registerPath, gate.hold (FakeReply::text ("<html><body>late</body></html>", "text/html")));
    showRegistrationPage();

    auto* overlay = signUp().getLoadingOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getCaption().getText(), "loading\n...");
    EXPECT_FALSE (overlay->getCaption().isVisible());
    ASSERT_TRUE (waitUntil ([&] { return overlay->getCaption().isVisible(); }));
    shoot (*wizard, "wizard-register-loading");
    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return signUp().getLoadingOverlay() == nullptr; }, webWaitMs));
}

TEST_F (SignUpPageTest, Gallery)
{
    reachRegistrationPage ("<html><body>Register</body></html>");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    ASSERT_TRUE (signUp().getBrowser()->handleInAppUrl (resultUrl ("je=Email%20already%20taken"), server.url()));
    EXPECT_FALSE (signUp().getBrowser()->isVisible());
    shoot (*wizard, "wizard-register-error");
}

TEST_F (SignUpPageTest, ALifetimeBeyondTheClocksRangeSignsInWithTheLatestExpiry)
{
    reachRegistrationPage ("<html><body>Register</body></html>");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    ASSERT_TRUE (signUp().getBrowser()->handleInAppUrl (resultUrl ("jc=1&token=long-token&expires_in=99999999999999999999999"), server.url()));
    ASSERT_TRUE (waitUntil ([&] { return wizard->getParentComponent() == nullptr; }, webWaitMs));
    EXPECT_EQ (user->getToken(), "long-token");
    EXPECT_GT (user->getExpiresAt(), std::numeric_limits<juce::int64>::max() - 1000);
}

TEST_F (SignUpPageTest, TheRegistrationFormsAnswerSignsTheNewUserIn)
{
    // As the store's registration page does it: the form posts, and its answer redirects to the result.
    server.on ("POST", registerPath, FakeReply::redirect (resultUrl ("jc=1&token=form-token&expires_in=3600"), 303));
    reachRegistrationPage ("<html><body><form method=\"post\" action=\"" + std::string (registerPath) + "\"><input name=\"email\" value=\"new@example.com\">"
                           "</form><script>document.forms[0].submit();</script></body></html>");
    ASSERT_TRUE (waitUntil ([&] { return wizard->getParentComponent() == nullptr; }, webWaitMs));
    EXPECT_EQ (user->getToken(), "form-token");
    EXPECT_EQ (countRequests ("GET", "/inapp/register/done"), 0u) << "a result page is never fetched";
}

TEST_F (SignUpPageTest, TokensFromForeignPagesOrFramesAreNeverTaken)
{
    zentrova::test::LogCapture log;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    zentrova::test::PageGate gate;
    gate.serve (server);
    gate.serve (foreign);

    const auto forged = resultUrl ("jc=1&token=forged-token&expires_in=3600");
    const auto page = [] (const std::string& body) { return FakeReply::text ("<html><body>" + body + "</body></html>", "text/html"); };
    // Once the test saw the forgery arrive, the store's own page hands over the real token; set
    // before the page navigates, as a page stops running its scripts once it does.
    const auto thenTheStoreFinishes = gate.then ("top.location.href = '" + server.url() + "/register-finish';");
    server.on ("GET", "/register-finish", page ("<script>location.href = '" + resultUrl ("jc=1&token=fresh-token&expires_in=3600") + "';</script>"));
    // The store's own registration form and a store address that redirect to a result, whoever
    // sent the request.
    server.on ("POST", registerPath, FakeReply::redirect (forged, 303));
    server.on ("GET", "/inapp/register/continue", FakeReply::redirect (forged, 302));
    foreign.on ("GET", "/main", page (thenTheStoreFinishes + "<script>location.href = '" + forged + "';</script>"));
    foreign.on ("GET", "/top", page ("<script>top.location = '" + forged + "';</script>"));
    foreign.on ("GET", "/form", page (thenTheStoreFinishes + "<form method=\"post\" action=\"" + forged + "\"></form><script>document.forms[0].submit();</script>"));
    foreign.on ("GET", "/register", page (thenTheStoreFinishes + "<form method=\"post\" action=\"" + server.url() + registerPath + "\">"
                                          "<input name=\"email\" value=\"attacker@example.com\"><input name=\"password\" value=\"chosen-by-attacker\">"
                                          "</form><script>document.forms[0].submit();</script>"));
    foreign.on ("GET", "/link", page (thenTheStoreFinishes + "<a href=\"" + server.url() + "/inapp/register/continue\">continue</a>"
                                      "<script>document.links[0].click();</script>"));
    // The registration page's own address, with the machine's values, posted to without a referrer.
    const auto ownAddress = endpoints::createRegisterUrl().withParameter ("email", "new@example.com").toString (true).toStdString();
    foreign.on ("GET", "/own", page ("<meta name=\"referrer\" content=\"no-referrer\">" + thenTheStoreFinishes + "<form method=\"post\" action=\"" + ownAddress + "\">"
                                     "<input name=\"email\" value=\"attacker@example.com\"><input name=\"password\" value=\"chosen-by-attacker\">"
                                     "</form><script>document.forms[0].submit();</script>"));
    // The attacker's account posted to a store form while a store page framed by the foreign page
    // navigates to the same form: only the main frame's request tells who made its load.
    const std::vector<std::pair<std::string, std::string>> attackersAccount { { "email", "attacker@example.com" }, { "password", "chosen-by-attacker" } };
    const zentrova::test::FramedRace linkRace (server, "/inapp/register/confirm", forged), postRace (server, "/inapp/register/submit", forged);
    foreign.on ("GET", "/race-link", page (thenTheStoreFinishes + linkRace.foreignBody (false, attackersAccount)));
    foreign.on ("GET", "/race-post", page (thenTheStoreFinishes + postRace.foreignBody (true, attackersAccount)));

    struct Case
    {
        const char* name;
        std::string body;
        bool refused;   // false: the forgery never reaches the view, so the page's own end is awaited
    };

    const Case cases[] = {
        { "foreign main frame", "<script>location.href = '" + foreign.url() + "/main';</script>", true },
        { "unnamed iframe", "<iframe src=\"" + forged + "\"></iframe>" + thenTheStoreFinishes, false },
        { "named iframe", "<iframe name=\"signup\" src=\"" + forged + "\"></iframe>" + thenTheStoreFinishes, false },
        { "top.location from a cross-origin iframe", "<iframe src=\"" + foreign.url() + "/top\"></iframe>" + thenTheStoreFinishes, true },
        { "form post", "<script>location.href = '" + foreign.url() + "/form';</script>", true },
        { "foreign auto-post to the registration form", "<script>location.href = '" + foreign.url() + "/register';</script>", true },
        { "foreign link to a store address that redirects to a result", "<script>location.href = '" + foreign.url() + "/link';</script>", true },
        { "foreign post without a referrer to the registration page's own address", "<script>location.href = '" + foreign.url() + "/own';</script>", true },
        { "foreign post to a store form while its framed store page links there", "<script>location.href = '" + foreign.url() + "/race-link';</script>", true },
        { "foreign post to a store form while its framed store page posts there", "<script>location.href = '" + foreign.url() + "/race-post';</script>", true },
    };

    for (const auto& c : cases)
    {
        gate.shut();
        const auto refusedBefore = countOf (log.text(), "Refused result page");
        reachRegistrationPage ("<html><body>" + c.body + "</body></html>");
        const auto ended = [&] { return wizard->getParentComponent() == nullptr; };
        const auto arrived = [&]
        {
            return c.refused ? countOf (log.text(), "Refused result page") > refusedBefore
                             : signUp().getBrowser()->getState() == BrowserView::loaded;
        };

        ASSERT_TRUE (waitUntil ([&] { return arrived() || ended(); }, webWaitMs)) << c.name;
        EXPECT_FALSE (ended()) << c.name << ": the forgery ended the flow";
        gate.open();
        ASSERT_TRUE (waitUntil (ended, webWaitMs)) << c.name;
        EXPECT_EQ (user->getToken(), "fresh-token") << c.name;
        wizard.reset();
    }

    EXPECT_EQ (countRequests ("GET", "/inapp/register/done"), 0u) << "a result page is never fetched";
    EXPECT_EQ (countRequests ("POST", "/inapp/register/done"), 0u) << "a result page is never fetched";
    EXPECT_EQ (countRequests ("POST", registerPath), 2u) << "the foreign pages' form posts were exercised";
    EXPECT_EQ (countRequests ("GET", "/inapp/register/continue"), 1u) << "the foreign link was exercised";
    EXPECT_EQ (countRequests ("GET", "/inapp/register/confirm"), 1u) << "the framed page's link was exercised";
    EXPECT_EQ (countRequests ("POST", "/inapp/register/confirm"), 1u) << "the foreign post beside the framed link was exercised";
    EXPECT_EQ (countRequests ("POST", "/inapp/register/submit"), 2u) << "the foreign post and the framed page's post were exercised";
}

TEST_F (SignUpPageTest, OnlyTheFirstLoadOfTheRegistrationPagesAddressIsTheViewsOwn)
{
    // A foreign page signed the store in as the attacker across sites, then sends the view back to
    // the registration page's exact address withholding its referrer, where the store now hands
    // over the attacker's token: by script, by a refresh, or by a GET form whose fields make the
    // address's query.
    zentrova::test::LogCapture log;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    const auto ownAddress = endpoints::createRegisterUrl().withParameter ("email", "new@example.com");
    const auto own = ownAddress.toString (true).toStdString();
    std::string fields;

    for (int i = 0; i < ownAddress.getParameterNames().size(); ++i)
        fields += "<input type=\"hidden\" name=\"" + ownAddress.getParameterNames()[i].toStdString() + "\" value=\""
                  + ownAddress.getParameterValues()[i].toStdString() + "\">";

    const std::pair<const char*, std::string> sentBack[] = {
        { "a script", "<script>location.href = '" + own + "';</script>" },
        { "a refresh", "<meta http-equiv=\"refresh\" content=\"0;url=" + own + "\">" },
        { "a GET form", "<form action=\"" + ownAddress.toString (false).toStdString() + "\">" + fields + "</form><script>document.forms[0].submit();</script>" },
    };

    for (const auto& [name, body] : sentBack)
    {
        server.clearRequests();
        const auto visits = std::make_shared<std::atomic<int>> (0);
        const auto path = "/back-" + std::to_string (&body - &sentBack[0].second);
        foreign.on ("GET", path, FakeReply::text ("<html><head><meta name=\"referrer\" content=\"no-referrer\"></head><body>" + body + "</body></html>", "text/html"));
        server.on ("GET", registerPath, [visits, first = redirectPage (foreign.url() + path), attackers = resultUrl ("jc=1&token=attacker-token&expires_in=3600")] (const auto&)
        {
            return ++*visits == 1 ? FakeReply::text (first, "text/html") : FakeReply::redirect (attackers, 302);
        });
        const auto refusedBefore = countOf (log.text(), "Refused result page");
        showRegistrationPage();

        const auto ended = [&] { return wizard->getParentComponent() == nullptr || signUp().getErrorPanel() != nullptr; };
        ASSERT_TRUE (waitUntil ([&] { return countOf (log.text(), "Refused result page") > refusedBefore || ended(); }, webWaitMs)) << name;
        EXPECT_FALSE (ended()) << name << ": the attacker's token ended the flow";
        EXPECT_FALSE (user->isSignedIn()) << name;
        EXPECT_TRUE (signUp().getBackButton().isVisible()) << name;

        const auto requests = server.requests();
        std::vector<std::string> queries;
        for (const auto& request : requests)
            if (request.path == registerPath)
                queries.push_back (request.rawQuery);

        ASSERT_EQ (queries.size(), 2u) << name;
        EXPECT_EQ (queries[1], queries[0]) << name << ": the view was sent to another address";
        wizard.reset();
    }
}

TEST_F (SignUpPageTest, EveryPageThatDoesNotBelongToTheRegistrationHasAWayBack)
{
    zentrova::test::LogCapture log;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    const auto page = [] (const std::string& body) { return FakeReply::text ("<html><body>" + body + "</body></html>", "text/html"); };
    const auto closed = "http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort()) + "/register";
    foreign.on ("GET", "/stay", page ("Register here instead"));
    foreign.on ("GET", "/forge", page ("<script>location.href = '" + resultUrl ("jc=1&token=forged-token&expires_in=3600") + "';</script>"));
    foreign.on ("GET", "/fail", page ("<script>location.href = '" + closed + "';</script>"));
    // A foreign address that redirects to a result: the view does not take it and still shows the
    // registration page, which counts.
    foreign.on ("GET", "/bounce", FakeReply::redirect (resultUrl ("jc=1&token=forged-token&expires_in=3600"), 302));

    for (const auto* path : { "/stay", "/forge", "/fail", "/bounce" })
    {
        reachRegistrationPage (redirectPage (foreign.url() + path));
        const auto ended = [&] { return wizard->getParentComponent() == nullptr || signUp().getErrorPanel() != nullptr; };
        ASSERT_TRUE (waitUntil ([&] { return signUp().getBackButton().isVisible() || ended(); }, webWaitMs)) << path;
        EXPECT_FALSE (ended()) << path;
        EXPECT_FALSE (user->isSignedIn()) << path;
        EXPECT_GE (signUp().getBrowser()->getY(), signUp().getBackButton().getBottom()) << path << ": the page lies below the bar";

        if (juce::String (path) == "/stay")
            shoot (*wizard, "wizard-register-way-back");

        click (signUp().getBackButton());
        EXPECT_EQ (wizard->getCurrentPage(), &wizard->getEmailView()) << path;
        wizard.reset();
    }

    EXPECT_EQ (countRequests ("GET", "/inapp/register/done"), 0u) << "a result page is never fetched";
}

TEST_F (SignUpPageTest, TheEnginesEndShowsTheErrorPanel)
{
    reachRegistrationPage ("<html><body>Register</body></html>");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    ASSERT_GT (zentrova::test::killPageProcessesOf (zentrova::test::helperOf (*signUp().getBrowser())), 0);
    ASSERT_TRUE (waitUntil ([&] { return signUp().getErrorPanel() != nullptr; }, webWaitMs));
    EXPECT_EQ (signUp().getErrorPanel()->getMessage(), WebViewHelper::pageProcessEndedText);

    click (signUp().getErrorPanel()->getCloseButton());
    EXPECT_EQ (wizard->getCurrentPage(), &wizard->getEmailView());
}
