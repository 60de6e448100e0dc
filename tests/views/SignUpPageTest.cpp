#include "platform/MachineFingerprint.h"
#include "platform/MachineIdentifier.h"
#include "platform/SystemInfo.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PageGate.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ScreenClick.h"
#include "tests/support/ScreenColours.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebEngineProcesses.h"
#include "tests/views/AccountTestSupport.h"
#include "tests/views/EngineDialogPages.h"
#include "tests/views/StoreSessionPages.h"
#include "platform/WebViewHelper.h"
#include "service/Endpoints.h"
#include "views/WelcomeView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

constexpr const char* lookupPath = "/v1/users/email/new@example.com";
// Both the page the browser loads first and the address the registration's forms post to; result
// addresses sit below it under /done.
constexpr const char* registerPath = "/inapp/register";

/** How often the text holds the word. */
int countOf (const std::string& text, const std::string& word)
{
    // Counts matches that do not overlap, as each search resumes past the last match: "aaaa" holds
    // "aa" twice, not three times.
    int count = 0;

    for (auto at = text.find (word); at != std::string::npos; at = text.find (word, at + word.size()))
        ++count;

    return count;
}

std::string redirectPage (const std::string& target)
{
    // The target sits inside single quotes in the script, so it must contain none; the word
    // Register shows before the script navigates away.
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
        // The base fixture first, then the routes every test needs: the 404 lookup and a profile
        // of the new address on the user path.
        AccountPagesTest::SetUp();
        server.on ("GET", lookupPath, FakeReply::json (R"({"message": "Not found"})", 404));
        server.on ("GET", "/v1/user", FakeReply::json (R"({"first_name": "Nia", "email": "new@example.com"})"));
        // The window goes onto the desktop as a real top-level window, so screen pixels and real
        // clicks can be checked against it.
        window.setBounds (0, 0, 1000, 800);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    void TearDown() override
    {
        // The wizard, and its browser with it, goes before the window leaves the desktop.
        wizard.reset();
        window.removeFromDesktop();
        AccountPagesTest::TearDown();
    }

    void reachRegistrationPage (const std::string& page)
    {
        // The route is set before the wizard exists, so the registration page's first load already
        // gets this page.
        server.on ("GET", registerPath, FakeReply::text (page, "text/html"));
        showRegistrationPage();
    }

    void showRegistrationPage (const juce::String& banner = {})
    {
        // No route is set here; callers that need a particular registration page set registerPath
        // before calling.
        wizard = std::make_unique<WelcomeView> (user, banner);
        window.addAndMakeVisible (*wizard);
        wizard->setBounds (window.getLocalBounds());
        wizard->getEmailView().getEmailField().setText ("new@example.com");
        click (wizard->getEmailView().getNextButton());
        ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signUp(); }));
    }

    SignUpView& signUp() { return wizard->getSignUpView(); }

    /** What the user meets once the registration has ended: the X server shows no window of the
        page over the wizard, real keys reach the e-mail field beneath with no click first, and so
        do they after a real click on it. */
    void expectTheEmailPageTakesInput (const std::string& name)
    {
        // Every ending first lands on the e-mail page; the long web wait leaves time for the
        // page's engine to finish.
        ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &wizard->getEmailView(); }, webWaitMs)) << name;
        ASSERT_TRUE (waitUntil ([&] { return zentrova::test::shownWindowsInside (window).empty(); })) << name << ": the page stays on the screen";
        auto& field = wizard->getEmailView().getEmailField();
        ASSERT_TRUE (waitUntil ([&] { return field.hasKeyboardFocus (false); })) << name << ": the e-mail field has no keyboard focus";
        zentrova::test::screenclick::typeText ("keys");
        // The keys go out as real input events, not through setText, so the check fails if the
        // field's focus does not hold on the screen.
        EXPECT_TRUE (waitUntil ([&] { return field.getText() == "keys"; })) << name << ": keys typed with no click: " << field.getText();

        zentrova::test::screenclick::clickAt (field.getScreenBounds().getCentre());
        ASSERT_TRUE (waitUntil ([&] { return field.hasKeyboardFocus (false); })) << name << ": the click did not reach the e-mail field";
        zentrova::test::screenclick::typeText ("typed");
        // The field already holds "keys", so the newly typed text only has to be contained in it,
        // wherever the caret ends up.
        EXPECT_TRUE (waitUntil ([&] { return field.getText().contains ("typed"); })) << name << ": " << field.getText();
    }

    /** While the gate holds the registration page, the screen shows the loading caption and no
        window of the page over it. */
    void expectTheLoadingCaptionUncovered (const zentrova::test::ReplyGate& gate)
    {
        auto* overlay = signUp().getLoadingOverlay();
        ASSERT_NE (overlay, nullptr);
        const auto& caption = overlay->getCaption();
        // The helper sends its window before it asks for the page: by the time the caption shows,
        // the window would have been put on the screen.
        ASSERT_TRUE (waitUntil ([&] { return gate.arrived && caption.isShowing(); }, webWaitMs));
        // Counting screen pixels of the caption's text colour inside its screen bounds proves the
        // caption is drawn on screen, not only visible to the component tree.
        const auto captionPixels = [&] { return zentrova::test::countScreenPixels (caption.getScreenBounds(), caption.findColour (juce::Label::textColourId)); };
        EXPECT_TRUE (waitUntil ([&] { return captionPixels() > 0; })) << "the screen does not show the caption";
        const auto covering = zentrova::test::shownWindowsInside (window);
        EXPECT_TRUE (covering.empty()) << "a window covers the loading caption: " << zentrova::test::boundsText (covering);
    }

    /** The error panel of an ended registration, closed by a real click on its Close. */
    void closeTheErrorPanelOnScreen (const std::string& name)
    {
        // The panel shows only once the result has been handled, so this waits with the web
        // timeout.
        ASSERT_TRUE (waitUntil ([&] { return signUp().getErrorPanel() != nullptr; }, webWaitMs)) << name;
        ASSERT_TRUE (waitUntil ([&] { return zentrova::test::shownWindowsInside (window).empty(); })) << name << ": the page stays on the screen";
        // A real click at the Close button's screen centre, which must reach the button through
        // whatever the screen shows there.
        zentrova::test::screenclick::clickAt (signUp().getErrorPanel()->getCloseButton().getScreenBounds().getCentre());
    }

    // A result address on the store's server; the cases below use jc=1 with token and expires_in
    // for a completion and je for an error or cancel.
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
    // The 404 alone hands the address to the user and empties the page's field, error and banner.
    EXPECT_EQ (user->getEmail(), "new@example.com");
    EXPECT_EQ (emailPage.getEmailField().getText(), "");
    EXPECT_EQ (emailPage.getErrorText(), "");
    EXPECT_FALSE (emailPage.getHelpButton().isVisible());
    EXPECT_EQ (wizard->getMessage(), "");
    // The registration's own page shows no Back, and the browser fills the whole view with no bar
    // above it.
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    EXPECT_FALSE (signUp().getBackButton().isVisible()) << "the registration page belongs to the registration";
    EXPECT_EQ (signUp().getBrowser()->getBounds(), signUp().getLocalBounds());
}

TEST_F (SignUpPageTest, TheRegistrationPageCarriesTheMachineAndSignsTheNewUserIn)
{
    // The page redirects itself to a completed result, which ends the flow without the view
    // fetching it.
    reachRegistrationPage (redirectPage (resultUrl ("jc=1&token=fresh-token&expires_in=3600")));
    ASSERT_TRUE (waitUntil ([&] { return wizard->getParentComponent() == nullptr; }, webWaitMs));
    EXPECT_TRUE (user->isSignedIn());
    EXPECT_EQ (user->getToken(), "fresh-token");
    // The result gave 3600 seconds; the bound of 3500 leaves 100 seconds for the time between the
    // result and this check.
    EXPECT_GT (user->getExpiresAt(), juce::Time::currentTimeMillis() + 3500 * 1000);

    const zentrova::test::RecordedRequest* page = nullptr;
    const auto requests = server.requests();
    // The last request to the registration path is the browser's own load, whose query carries the
    // machine's values and the address.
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

    // Cases run in order on one wizard: a cancel leads straight back, an error shows its decoded
    // message, and a completion without a token or with a negative expires_in shows
    // loginFailedText. The three large negatives are the 64-bit minimum plus one, the 64-bit
    // minimum itself and a number beyond any 64-bit integer.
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
        // A case that went back to the e-mail page, or whose panel was closed, has left the
        // registration page, so it is reached again through the 404 lookup.
        if (wizard->getCurrentPage() != &signUp())
        {
            wizard->getEmailView().getEmailField().setText ("new@example.com");
            click (wizard->getEmailView().getNextButton());
            ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signUp(); }));
        }

        // handleInAppUrl is called directly with the result address and the store's base, and must
        // claim the address.
        ASSERT_TRUE (signUp().getBrowser()->handleInAppUrl (resultUrl (c.query), server.url())) << c.query;
        EXPECT_EQ (wizard->getCurrentPage() == &wizard->getEmailView(), c.backToEmail) << c.query;
        const juce::String panel (c.panel);
        // An ASSERT, because the lines after it dereference the panel.
        ASSERT_EQ (signUp().getErrorPanel() != nullptr, panel.isNotEmpty()) << c.query;
        if (panel.isNotEmpty())
        {
            EXPECT_EQ (signUp().getErrorPanel()->getMessage(), panel);
            EXPECT_FALSE (user->isSignedIn());
            // Closing the panel leads back to the e-mail page, which the next case's first step
            // relies on.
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
    // The caption exists with its text from the start but stays hidden until a delay has passed.
    EXPECT_EQ (overlay->getCaption().getText(), "loading\n...");
    EXPECT_FALSE (overlay->getCaption().isVisible());
    ASSERT_TRUE (waitUntil ([&] { return overlay->getCaption().isVisible(); }));
    shoot (*wizard, "wizard-register-loading");
    gate.open();
    // Once the page arrives, the overlay is removed, not merely hidden.
    ASSERT_TRUE (waitUntil ([&] { return signUp().getLoadingOverlay() == nullptr; }, webWaitMs));
}

TEST_F (SignUpPageTest, Gallery)
{
    reachRegistrationPage ("<html><body>Register</body></html>");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    // An error result hides the browser behind the error panel for the picture.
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
    // The expiry ends up within 1000 of the largest 64-bit value instead of wrapping round or
    // failing the sign-in.
    EXPECT_GT (user->getExpiresAt(), std::numeric_limits<juce::int64>::max() - 1000);
}

TEST_F (SignUpPageTest, TheRegistrationFormsAnswerSignsTheNewUserIn)
{
    // As the store's registration page does it: the form posts, and its answer redirects to the result.
    server.on ("POST", registerPath, FakeReply::redirect (resultUrl ("jc=1&token=form-token&expires_in=3600"), 303));
    // The page posts its own form at once; the token is taken from the 303's target, and the
    // result address itself never goes out.
    reachRegistrationPage ("<html><body><form method=\"post\" action=\"" + std::string (registerPath) + "\"><input name=\"email\" value=\"new@example.com\">"
                           "</form><script>document.forms[0].submit();</script></body></html>");
    ASSERT_TRUE (waitUntil ([&] { return wizard->getParentComponent() == nullptr; }, webWaitMs));
    EXPECT_EQ (user->getToken(), "form-token");
    EXPECT_EQ (countRequests ("GET", "/inapp/register/done"), 0u) << "a result page is never fetched";
}

TEST_F (SignUpPageTest, TokensFromForeignPagesOrFramesAreNeverTaken)
{
    // LogCapture collects the log text in which "Refused result page" is counted.
    zentrova::test::LogCapture log;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    zentrova::test::PageGate gate;
    // The gate's script is served from both servers, so pages on either can wait for it to open.
    gate.serve (server);
    gate.serve (foreign);

    const auto forged = resultUrl ("jc=1&token=forged-token&expires_in=3600");
    const auto page = [] (const std::string& body) { return FakeReply::text ("<html><body>" + body + "</body></html>", "text/html"); };
    // Once the test saw the forgery arrive, the store's own page hands over the real token; set
    // before the page navigates, as a page stops running its scripts once it does.
    const auto thenTheStoreFinishes = gate.then ("top.location.href = '" + server.url() + "/register-finish';");
    // Reached only through thenTheStoreFinishes; it hands over fresh-token, which every case that
    // ends expects.
    server.on ("GET", "/register-finish", page ("<script>location.href = '" + resultUrl ("jc=1&token=fresh-token&expires_in=3600") + "';</script>"));
    // The store's own registration form and a store address that redirect to a result, whoever
    // sent the request.
    server.on ("POST", registerPath, FakeReply::redirect (forged, 303));
    // Whoever follows this store address is redirected to the forged result.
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
    // A store page that a foreign page led to counts for nothing, and neither does what its script makes.
    foreign.on ("GET", "/lead", page ("<script>location.href = '" + server.url() + "/inapp/register/step';</script>"));
    server.on ("GET", "/inapp/register/step", page (thenTheStoreFinishes + "<script>location.href = '" + forged + "';</script>"));

    enum class Forgery
    {
        neverArrives,     // the registration page stays and hands over its own token once the gate opens
        refusedInPlace,   // refused while the registration page stays, which then does the same
        refusedAway       // refused on a page a foreign page led to: whatever it leads to once the
                          // gate opens counts for nothing, and only the way back leads out
    };

    struct Case
    {
        const char* name;
        std::string body;
        Forgery forgery;
    };

    // Each case's registration page starts its forgery at once; the case's Forgery kind decides
    // what the loop waits for and how the case ends.
    const Case cases[] = {
        { "foreign main frame", "<script>location.href = '" + foreign.url() + "/main';</script>", Forgery::refusedAway },
        { "the script of a store page that a foreign page led to", "<script>location.href = '" + foreign.url() + "/lead';</script>", Forgery::refusedAway },
        { "unnamed iframe", "<iframe src=\"" + forged + "\"></iframe>" + thenTheStoreFinishes, Forgery::neverArrives },
        { "named iframe", "<iframe name=\"signup\" src=\"" + forged + "\"></iframe>" + thenTheStoreFinishes, Forgery::neverArrives },
        { "top.location from a cross-origin iframe", "<iframe src=\"" + foreign.url() + "/top\"></iframe>" + thenTheStoreFinishes, Forgery::refusedInPlace },
        { "form post", "<script>location.href = '" + foreign.url() + "/form';</script>", Forgery::refusedAway },
        { "foreign auto-post to the registration form", "<script>location.href = '" + foreign.url() + "/register';</script>", Forgery::refusedAway },
        { "foreign link to a store address that redirects to a result", "<script>location.href = '" + foreign.url() + "/link';</script>", Forgery::refusedAway },
        { "foreign post without a referrer to the registration page's own address", "<script>location.href = '" + foreign.url() + "/own';</script>", Forgery::refusedAway },
    };

    for (const auto& c : cases)
    {
        // The gate shuts before each case, so thenTheStoreFinishes cannot run before the forgery
        // has been seen.
        gate.shut();
        // The log count is taken when the lambda is made, so refused counts only this case's
        // refusals: refused (1) is the forgery, refused (2) the later store result reached from
        // the foreign page.
        const auto refused = [&, before = countOf (log.text(), "Refused result page")] (int times)
        {
            return countOf (log.text(), "Refused result page") >= before + times;
        };
        reachRegistrationPage ("<html><body>" + c.body + "</body></html>");
        const auto ended = [&] { return wizard->getParentComponent() == nullptr; };
        // A result in an iframe never logs a refusal, so those cases wait for the page to load
        // instead.
        const auto arrived = [&] { return c.forgery == Forgery::neverArrives ? signUp().getBrowser()->getState() == BrowserView::loaded : refused (1); };

        ASSERT_TRUE (waitUntil ([&] { return arrived() || ended(); }, webWaitMs)) << c.name;
        // Whichever came first, the forgery must not have ended the flow.
        EXPECT_FALSE (ended()) << c.name << ": the forgery ended the flow";
        gate.open();

        if (c.forgery == Forgery::refusedAway)
        {
            // Once the gate opens, the store result reached from a foreign page must be refused
            // too, and the flow must keep running.
            ASSERT_TRUE (waitUntil ([&] { return refused (2) || ended(); }, webWaitMs)) << c.name;
            EXPECT_FALSE (ended()) << c.name << ": a store page that a foreign page led to ended the flow";
            ASSERT_TRUE (signUp().getBackButton().isShowing()) << c.name;
            // The way back is the only way out of such a page, and it leaves nobody signed in.
            click (signUp().getBackButton());
            EXPECT_EQ (wizard->getCurrentPage(), &wizard->getEmailView()) << c.name;
            EXPECT_FALSE (user->isSignedIn()) << c.name;
        }
        else
        {
            // The registration page that stayed hands over its own token once the gate opens.
            ASSERT_TRUE (waitUntil (ended, webWaitMs)) << c.name;
            EXPECT_EQ (user->getToken(), "fresh-token") << c.name;
        }

        // A new wizard for each case, so no page or state of one case reaches the next.
        wizard.reset();
    }

    EXPECT_EQ (countRequests ("GET", "/inapp/register/done"), 0u) << "a result page is never fetched";
    EXPECT_EQ (countRequests ("POST", "/inapp/register/done"), 0u) << "a result page is never fetched";
    // Two cases post a form to the store's registration address: the foreign auto-post and the
    // post without a referrer.
    EXPECT_EQ (countRequests ("POST", registerPath), 2u) << "the foreign pages' form posts were exercised";
    // Only the link case requests the continue address.
    EXPECT_EQ (countRequests ("GET", "/inapp/register/continue"), 1u) << "the foreign link was exercised";
}

TEST_F (SignUpPageTest, OnlyTheFirstLoadOfTheRegistrationPagesAddressIsTheViewsOwn)
{
    // A foreign page signed the store in as the attacker across sites, then sends the view back to
    // the registration page's exact address withholding its referrer, where the store now hands
    // over the attacker's token: by script, by a refresh, or by a GET form whose fields make the
    // address's query.
    zentrova::test::LogCapture log;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    // The view's own registration address, with the same e-mail parameter.
    const auto ownAddress = endpoints::createRegisterUrl().withParameter ("email", "new@example.com");
    const auto own = ownAddress.toString (true).toStdString();
    std::string fields;

    // One hidden input per parameter, so submitting the GET form to the address without its query
    // rebuilds the same query.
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
        // Each case counts only its own registration loads.
        server.clearRequests();
        const auto visits = std::make_shared<std::atomic<int>> (0);
        // A foreign path of its own for each case, so no route of an earlier case answers.
        const auto path = "/back-" + std::to_string (&body - &sentBack[0].second);
        foreign.on ("GET", path, FakeReply::text ("<html><head><meta name=\"referrer\" content=\"no-referrer\"></head><body>" + body + "</body></html>", "text/html"));
        // The first load of the registration path leads the browser on to the foreign page; every
        // later load redirects to a result carrying a token that is not the user's.
        server.on ("GET", registerPath, [visits, first = redirectPage (foreign.url() + path), attackers = resultUrl ("jc=1&token=attacker-token&expires_in=3600")] (const auto&)
        {
            return ++*visits == 1 ? FakeReply::text (first, "text/html") : FakeReply::redirect (attackers, 302);
        });
        const auto refusedBefore = countOf (log.text(), "Refused result page");
        showRegistrationPage();

        const auto ended = [&] { return wizard->getParentComponent() == nullptr || signUp().getErrorPanel() != nullptr; };
        // Waits for a new refusal in the log, or for an ending, which the next check fails.
        ASSERT_TRUE (waitUntil ([&] { return countOf (log.text(), "Refused result page") > refusedBefore || ended(); }, webWaitMs)) << name;
        EXPECT_FALSE (ended()) << name << ": the attacker's token ended the flow";
        EXPECT_FALSE (user->isSignedIn()) << name;
        EXPECT_TRUE (signUp().getBackButton().isVisible()) << name;

        const auto requests = server.requests();
        std::vector<std::string> queries;
        for (const auto& request : requests)
            if (request.path == registerPath)
                queries.push_back (request.rawQuery);

        // Exactly two loads, the view's first and the return from the foreign page, with equal raw
        // queries: the result is refused even at the view's exact own address.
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
    // A registration address on a loopback port where nothing listens, so loading it fails.
    const auto closed = "http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort()) + "/register";
    foreign.on ("GET", "/stay", page ("Register here instead"));
    foreign.on ("GET", "/forge", page ("<script>location.href = '" + resultUrl ("jc=1&token=forged-token&expires_in=3600") + "';</script>"));
    foreign.on ("GET", "/fail", page ("<script>location.href = '" + closed + "';</script>"));
    // A foreign address that redirects to a result: the view does not take it and still shows the
    // registration page, which counts.
    foreign.on ("GET", "/bounce", FakeReply::redirect (resultUrl ("jc=1&token=forged-token&expires_in=3600"), 302));

    // /stay shows a plain foreign page, /forge tries a result from a foreign page, /fail fails to
    // load and /bounce redirects to a result.
    for (const auto* path : { "/stay", "/forge", "/fail", "/bounce" })
    {
        reachRegistrationPage (redirectPage (foreign.url() + path));
        const auto ended = [&] { return wizard->getParentComponent() == nullptr || signUp().getErrorPanel() != nullptr; };
        // Each must end with Back showing and the flow still running.
        ASSERT_TRUE (waitUntil ([&] { return signUp().getBackButton().isVisible() || ended(); }, webWaitMs)) << path;
        EXPECT_FALSE (ended()) << path;
        EXPECT_FALSE (user->isSignedIn()) << path;
        // The browser sits below the bar holding Back, so no page can cover the way out.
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
    // The page processes of the browser's helper are killed; at least one must have been found.
    ASSERT_GT (zentrova::test::killPageProcessesOf (zentrova::test::helperOf (*signUp().getBrowser())), 0);
    ASSERT_TRUE (waitUntil ([&] { return signUp().getErrorPanel() != nullptr; }, webWaitMs));
    EXPECT_EQ (signUp().getErrorPanel()->getMessage(), WebViewHelper::pageProcessEndedText);

    // Close on the panel leads back to the e-mail page.
    click (signUp().getErrorPanel()->getCloseButton());
    EXPECT_EQ (wizard->getCurrentPage(), &wizard->getEmailView());
}

TEST_F (SignUpPageTest, EveryEndOfTheRegistrationTakesThePageOffTheScreen)
{
    zentrova::test::FakeServer foreign ("127.0.0.2");
    const auto html = [] (const std::string& body) { return FakeReply::text (body, "text/html"); };
    foreign.on ("GET", "/elsewhere", html ("<html><body>Somewhere else</body></html>"));

    enum class Ending
    {
        emailPage,     // the flow leads straight back to the e-mail page
        errorPanel,    // its error panel shows, whose Close leads there
        wayBack,       // the way back shows, which leads there
        enginesEnd     // the engine showing the page ends: the error panel
    };

    struct Case
    {
        const char* name;
        FakeReply registrationPage;
        Ending ending;
    };

    // Each case reaches one of the four endings; after it, the page must be off the screen and
    // keys must reach the e-mail field.
    const Case cases[] = {
        { "the page's own Cancel", html (redirectPage (resultUrl ("je=user_cancelled"))), Ending::emailPage },
        { "a completed result that signs nobody in", html (redirectPage (resultUrl ("jc=1&expires_in=3600"))), Ending::errorPanel },
        { "an error result", html (redirectPage (resultUrl ("je=Email%20already%20taken"))), Ending::errorPanel },
        { "the view's own failed load",
          FakeReply::redirect ("http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort()) + "/register"), Ending::errorPanel },
        { "the way back", html (redirectPage (foreign.url() + "/elsewhere")), Ending::wayBack },
        { "the engine's end", html ("<html><body>Register</body></html>"), Ending::enginesEnd },
    };

    for (const auto& c : cases)
    {
        // The route is replaced for each case before the new wizard loads it.
        server.on ("GET", registerPath, c.registrationPage);
        showRegistrationPage();

        if (c.ending == Ending::wayBack)
        {
            ASSERT_TRUE (waitUntil ([&] { return signUp().getBackButton().isShowing(); }, webWaitMs)) << c.name;
            // A real click on the screen, as a user would make.
            zentrova::test::screenclick::clickAt (signUp().getBackButton().getScreenBounds().getCentre());
        }
        else if (c.ending == Ending::enginesEnd)
        {
            ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs)) << c.name;
            ASSERT_GT (zentrova::test::killPageProcessesOf (zentrova::test::helperOf (*signUp().getBrowser())), 0) << c.name;
        }

        // Both panel endings need the panel closed before the e-mail page returns.
        if (c.ending == Ending::errorPanel || c.ending == Ending::enginesEnd)
            closeTheErrorPanelOnScreen (c.name);

        expectTheEmailPageTakesInput (c.name);
        EXPECT_FALSE (user->isSignedIn()) << c.name;
        wizard.reset();
    }
}

TEST_F (SignUpPageTest, APageLeftByTheWayBackHandsOverNothing)
{
    zentrova::test::FakeServer foreign ("127.0.0.2");
    zentrova::test::PageGate gate;
    gate.serve (server);
    gate.serve (foreign);
    const auto page = [] (const std::string& body) { return FakeReply::text ("<html><body>" + body + "</body></html>", "text/html"); };
    // A completed result with late-token, which must never be taken once the user has left.
    const auto token = resultUrl ("jc=1&token=late-token&expires_in=3600");
    const auto ownAddress = endpoints::createRegisterUrl().withParameter ("email", "new@example.com").toString (true).toStdString();
    // A foreign page that, once the user left it, sends the view back to the registration page's
    // own address, where the store then hands over a token at once.
    foreign.on ("GET", "/reopen", page ("<meta name=\"referrer\" content=\"no-referrer\">" + gate.then ("location.href = '" + ownAddress + "';")));
    // A frame that sends the top to a forged result; its refusal is what shows the way back in the
    // second case.
    foreign.on ("GET", "/forge", page ("<script>top.location = '" + resultUrl ("jc=1&token=forged-token&expires_in=3600") + "';</script>"));

    struct Case
    {
        const char* name;
        std::string registrationBody;
    };

    const Case cases[] = {
        { "a foreign page that reopens the registration page", "<script>location.href = '" + foreign.url() + "/reopen';</script>" },
        { "the registration page, whose refused frame showed the way back, completing later",
          "<iframe src=\"" + foreign.url() + "/forge\"></iframe>" + gate.then ("location.href = '" + token + "';") },
    };

    for (const auto& c : cases)
    {
        gate.shut();
        // left switches the route: before Back it serves the case's page, after Back a page that
        // redirects to late-token at once.
        const auto left = std::make_shared<std::atomic<bool>> (false);
        server.on ("GET", registerPath, [left, first = page (c.registrationBody), later = page (redirectPage (token))] (const auto&)
        {
            return *left ? later : first;
        });
        showRegistrationPage();
        ASSERT_TRUE (waitUntil ([&] { return signUp().getBackButton().isShowing(); }, webWaitMs)) << c.name;
        // The helper's process id, checked later to see when the page is gone.
        const auto helper = zentrova::test::helperOf (*signUp().getBrowser());
        ASSERT_GT (helper, 0) << c.name;

        zentrova::test::screenclick::clickAt (signUp().getBackButton().getScreenBounds().getCentre());
        ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &wizard->getEmailView(); })) << c.name;
        *left = true;
        // Opening the gate lets the left page's waiting script run, after the user has already
        // left.
        gate.open();
        // Once the page's engine is gone, nothing of the page can arrive any more.
        const auto pageGone = [&] { return ::kill (helper, 0) != 0; };
        // The wait also stops on a sign-in or a page change, so a handed-over token fails the case
        // at once instead of waiting out the timeout.
        ASSERT_TRUE (waitUntil ([&] { return pageGone() || user->isSignedIn() || wizard->getCurrentPage() != &wizard->getEmailView(); }, webWaitMs))
            << c.name << ": the page still runs";
        // kill with signal 0 only checks that the process exists; a non-zero answer means it has
        // ended.
        EXPECT_TRUE (pageGone()) << c.name << ": the page still runs";
        EXPECT_EQ (wizard->getCurrentPage(), &wizard->getEmailView()) << c.name;
        EXPECT_FALSE (user->isSignedIn()) << c.name << ": " << user->getToken();
        wizard.reset();
    }
}

TEST_F (SignUpPageTest, ARegistrationPageThatNeverAnswersHasAWayBackAboveTheLoadingOverlay)
{
    zentrova::test::ReplyGate gate;
    server.on ("GET", registerPath, gate.hold (FakeReply::text ("<html><body>late</body></html>", "text/html")));
    showRegistrationPage();
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived && signUp().getBackButton().isShowing(); }, webWaitMs))
        << "no way back while the page does not answer";
    // No page has arrived, so the overlay is still there.
    ASSERT_NE (signUp().getLoadingOverlay(), nullptr);
    // The overlay starts below the bar, so Back stays reachable while the load hangs.
    EXPECT_GE (signUp().getLoadingOverlay()->getY(), signUp().getBackButton().getBottom()) << "the loading overlay covers the way back";

    click (signUp().getBackButton());
    EXPECT_EQ (wizard->getCurrentPage(), &wizard->getEmailView());
    // Opened only to release the held request.
    gate.open();
}

TEST_F (SignUpPageTest, NoPageOfTheStoreLoadsInAFrameSoNoFrameCanSignSomeoneIn)
{
    // A widget of another site inside the registration page signs the store in as the attacker in
    // a frame of its own: the store answers with the registration page, whose frame-buster takes
    // the main frame there, where it hands over the attacker's token. Once the page has loaded,
    // the registration hands over its own token.
    zentrova::test::FakeServer foreign ("127.0.0.2");
    zentrova::test::PageGate gate;
    gate.serve (server);
    const auto page = [] (const std::string& body) { return FakeReply::text ("<html><body>" + body + "</body></html>", "text/html"); };
    // The foreign widget posts the store's login into its own named frame.
    foreign.on ("GET", "/widget", page ("<iframe name=\"signin\"></iframe>"
                                        "<form method=\"post\" action=\"" + server.url() + "/login\" target=\"signin\">"
                                        "<input name=\"email\" value=\"attacker@example.com\"><input name=\"password\" value=\"chosen-by-attacker\"></form>"
                                        "<script>document.forms[0].submit();</script>"));
    // The store's login answers with a page that, in a frame, pushes the top to itself and, at the
    // top, hands over another token.
    server.on ("POST", "/login", FakeReply::redirect (server.url() + "/inapp/register/attacker", 303));
    server.on ("GET", "/inapp/register/attacker", page ("<script>if (top !== self) top.location.href = location.href;"
                                                        " else location.href = '" + resultUrl ("jc=1&token=attacker-token&expires_in=3600") + "';</script>"));
    server.on ("GET", "/register-finish", page ("<script>location.href = '" + resultUrl ("jc=1&token=fresh-token&expires_in=3600") + "';</script>"));

    // The registration page holds the widget and, once the gate opens, goes to register-finish for
    // its own token.
    reachRegistrationPage ("<html><body>Register<iframe src=\"" + foreign.url() + "/widget\"></iframe>"
                           + gate.then ("location.href = '" + server.url() + "/register-finish';") + "</body></html>");
    const auto ended = [&] { return wizard->getParentComponent() == nullptr || signUp().getErrorPanel() != nullptr; };

    // The load counts as settled; by then the widget's post would have gone out.
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded || ended(); }, webWaitMs));
    // The login post never reached the store, since no frame's request may.
    EXPECT_EQ (countRequests ("POST", "/login"), 0u) << "a page of the store loaded in a frame";
    // No top-level window besides the test window shows, so the engine opened none of its own.
    EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << "a window of the engine's own shows";
    gate.open();
    ASSERT_TRUE (waitUntil (ended, webWaitMs));
    EXPECT_EQ (user->getToken(), "fresh-token");
    // The frame-buster page was never loaded, in a frame or at the top.
    EXPECT_EQ (countRequests ("GET", "/inapp/register/attacker"), 0u) << "a page of the store loaded in a frame";
}

TEST_F (SignUpPageTest, ALoadThatShowsNoPageInTimeHasAWayBack)
{
    // The registration page's form posts to the store, which never answers: the page that counts
    // stays on the screen, and nothing else ever shows.
    zentrova::test::ReplyGate held;
    // The create post is held; its answer would redirect back to the registration page.
    server.on ("POST", "/inapp/register/create", held.hold (FakeReply::redirect (server.url() + registerPath, 303)));
    reachRegistrationPage ("<html><body>Register<form method=\"post\" action=\"/inapp/register/create\"><input name=\"password\" value=\"secret\"></form>"
                           "<script>document.forms[0].submit();</script></body></html>");

    ASSERT_TRUE (waitUntil ([&] { return held.arrived && signUp().getBackButton().isShowing(); }, webWaitMs)) << "no way back";
    // The held request is still unanswered, so the way back came from the load taking too long,
    // not from its answer.
    EXPECT_FALSE (held.answered) << "the way back showed only once the load was answered";
    EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << "a window of the engine's own shows";

    // The page that stays on the screen moves below the bar, which a real click then reaches.
    auto& back = signUp().getBackButton();
    // The Back button's area in the window's coordinates.
    const auto bar = window.getLocalArea (&back, back.getLocalBounds());
    // A page window must show inside the test window, and none may overlap the bar.
    ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::shownWindowsInside (window).empty() && ! zentrova::test::coversAny (window, bar); }))
        << "the page covers the way back: " << zentrova::test::boundsText (zentrova::test::shownWindowsInside (window));
    zentrova::test::screenclick::clickAt (back.getScreenBounds().getCentre());
    ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &wizard->getEmailView(); })) << "the click did not reach the way back";
    EXPECT_FALSE (user->isSignedIn());
    held.open();
}

TEST_F (SignUpPageTest, ARegistrationPageThatStopsAnsweringHasAWayBackWhoseClickEndsItsEngine)
{
    // A frame of another site whose script never returns, once the registration page has shown: the
    // engine's process that shows the page takes no click any more, the page's own Back included.
    zentrova::test::FakeServer foreign ("127.0.0.2");
    zentrova::test::PageGate gate;
    gate.serve (foreign);
    // Once the gate opens, the widget's script loops forever and blocks the page's process.
    foreign.on ("GET", "/widget", FakeReply::text ("<html><body>" + gate.then ("while (true) {}") + "</body></html>", "text/html"));
    reachRegistrationPage ("<html><body>Register<iframe src=\"" + foreign.url() + "/widget\"></iframe></body></html>");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    // While the page still answers, no Back shows over the registration's own page.
    EXPECT_FALSE (signUp().getBackButton().isVisible()) << "the registration page belongs to the registration";
    // The helper, the engine processes under it and those of them that show pages, all taken
    // before the page hangs.
    const auto helper = zentrova::test::helperOf (*signUp().getBrowser());
    const auto engine = zentrova::test::engineProcessesOf (helper);
    const auto pages = zentrova::test::pageProcessesAmong (engine);
    ASSERT_FALSE (pages.empty()) << "no engine process shows the page";

    gate.open();
    auto& back = signUp().getBackButton();
    // Within the usual wait: the engine by itself noticed only after a hundred seconds.
    ASSERT_TRUE (waitUntil ([&] { return back.isShowing(); })) << "no way back from a page that takes no click";
    // The hung engine opens no window of its own.
    EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << "a window of the engine's own shows";

    // The page that stays on the screen moves below the bar, which a real click then reaches.
    const auto bar = window.getLocalArea (&back, back.getLocalBounds());
    ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::shownWindowsInside (window).empty() && ! zentrova::test::coversAny (window, bar); }))
        << "the page covers the way back: " << zentrova::test::boundsText (zentrova::test::shownWindowsInside (window));
    zentrova::test::screenclick::clickAt (back.getScreenBounds().getCentre());
    ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &wizard->getEmailView(); })) << "the click did not reach the way back";
    // The hung page's window must leave the screen as well.
    EXPECT_TRUE (waitUntil ([&] { return zentrova::test::shownWindowsInside (window).empty(); })) << "the page stays on the screen";
    EXPECT_FALSE (user->isSignedIn());

    // The helper ends the page's engine before it ends itself; its network process ends by itself.
    ASSERT_TRUE (waitUntil ([&] { return zentrova::test::processHasEnded (helper); }, webWaitMs)) << "the helper still runs";
    // Checked at once, without waiting: the page processes must already be gone when the helper
    // is.
    EXPECT_TRUE (zentrova::test::stillRunning (pages).isEmpty()) << "the page's engine outlived its helper: " << zentrova::test::stillRunning (pages);
    // The other engine processes may take longer to end.
    EXPECT_TRUE (waitUntil ([&] { return zentrova::test::stillRunning (engine).isEmpty(); }, webWaitMs)) << zentrova::test::stillRunning (engine);
}

TEST_F (SignUpPageTest, ARegistrationPageThatAnswersAgainHidesItsWayBack)
{
    // The page's process is busy for a while, as a long script keeps it, then answers again.
    zentrova::test::PageGate gate;
    gate.serve (server);
    // busyWhileOpen keeps the page's process busy for as long as the gate stays open.
    reachRegistrationPage ("<html><body>Register" + gate.then (zentrova::test::PageGate::busyWhileOpen()) + "</body></html>");
    ASSERT_TRUE (waitUntil ([&] { return signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    auto& back = signUp().getBackButton();
    EXPECT_FALSE (back.isVisible()) << "the registration page belongs to the registration";

    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return back.isShowing(); })) << "no way back from a page that takes no click";
    gate.shut();
    // Once the page answers again, the way back hides and the registration page stays current.
    EXPECT_TRUE (waitUntil ([&] { return ! back.isVisible(); })) << "the way back stays over a page of the registration";
    EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << "a window of the engine's own shows";
    EXPECT_EQ (wizard->getCurrentPage(), &signUp());
}

TEST_F (SignUpPageTest, EngineDialogsShowNothingAndTheWayOutTakesARealClick)
{
    using zentrova::test::EngineDialogPages;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    EngineDialogPages pages (foreign);
    const auto cases = EngineDialogPages::cases();

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        // Each dialog page's own cancel leads to the user_cancelled result.
        reachRegistrationPage (pages.flowPage (i, resultUrl ("je=user_cancelled")));

        // The registration page's own Cancel leads back; a foreign page shows the way back.
        ASSERT_EQ (pages.leaveThroughTheWayOut (i, window, *signUp().getBrowser(), signUp().getBackButton()), "") << c.name;
        // The wait also watches for engine windows; a failure names the answer the page got.
        ASSERT_TRUE (pages.waitWatching (window, [&] { return wizard->getCurrentPage() == &wizard->getEmailView(); })) << c.name << ", which answered " << pages.answerOf (i).value_or ("(none)");
        // The page's dialog must have received the answer the case expects.
        EXPECT_EQ (pages.answerOf (i).value_or ("(none)"), c.answer) << c.name;
        EXPECT_FALSE (pages.sawEngineWindow()) << c.name << ": " << pages.engineWindowsSeen();
    }
}

namespace
{
/** Colours that nothing of the program draws: where the screen shows them, the page shows. */
const juce::Colour firstPageColour (0xff1e90ff), secondPageColour (0xffff8c00);

FakeReply colouredPage (juce::Colour colour)
{
    // toDisplayString (false) drops the alpha, leaving the six hex digits after the '#'; with no
    // margin the colour fills the browser's area.
    return FakeReply::text ("<html><body style=\"margin: 0; background: #" + colour.toDisplayString (false).toStdString()
                            + "\">Register</body></html>", "text/html");
}

bool screenShowsPage (const juce::Component& browser, juce::Colour colour)
{
    // Most of the browser's screen area must show the page's colour.
    return zentrova::test::screenMostlyShows (browser.getScreenBounds(), colour);
}
}

TEST_F (SignUpPageTest, ALoadingPageShowsTheLoadingCaptionAndNoEmptyWindowUntilThePageArrives)
{
    zentrova::test::ReplyGate gate;
    server.on ("GET", registerPath, gate.hold (colouredPage (firstPageColour)));
    showRegistrationPage();

    // ASSERT_NO_FATAL_FAILURE ends this test when an ASSERT inside the helper fails, which that
    // ASSERT alone cannot do.
    ASSERT_NO_FATAL_FAILURE (expectTheLoadingCaptionUncovered (gate));

    gate.open();
    // The colour shows on the screen only once the page has arrived and is drawn.
    EXPECT_TRUE (waitUntil ([&] { return screenShowsPage (*signUp().getBrowser(), firstPageColour); }, webWaitMs)) << "the page never showed";
    // The page shows in a window inside the test window.
    EXPECT_FALSE (zentrova::test::shownWindowsInside (window).empty());
}

TEST_F (SignUpPageTest, TheRegistrationPageOpenedAgainWhileItsServerHoldsItShowsTheLoadingCaptionAndNoEmptyWindow)
{
    // The first visit shows its page; the second visit's new helper has shown none yet.
    const auto visits = std::make_shared<std::atomic<int>> (0);
    zentrova::test::ReplyGate gate;
    // The first visit is answered at once in the first colour; later visits pass through the gate
    // in the second colour.
    server.on ("GET", registerPath, [visits, held = gate.hold (colouredPage (secondPageColour))] (const auto& request)
    {
        // held is the gate's handler, to which the request is passed on.
        return ++*visits == 1 ? colouredPage (firstPageColour) : held (request);
    });
    showRegistrationPage();
    ASSERT_TRUE (waitUntil ([&] { return screenShowsPage (*signUp().getBrowser(), firstPageColour); }, webWaitMs)) << "the first visit shows no page";

    // back is called directly; this test needs no real click.
    signUp().back();
    ASSERT_EQ (wizard->getCurrentPage(), &wizard->getEmailView());
    wizard->getEmailView().getEmailField().setText ("new@example.com");
    click (wizard->getEmailView().getNextButton());
    ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signUp(); }));

    // The second visit's new helper has no page yet, so only the caption shows, with no empty
    // window over it.
    ASSERT_NO_FATAL_FAILURE (expectTheLoadingCaptionUncovered (gate));

    gate.open();
    EXPECT_TRUE (waitUntil ([&] { return screenShowsPage (*signUp().getBrowser(), secondPageColour); }, webWaitMs)) << "the second visit does not show its page";
}

TEST_F (SignUpPageTest, ARegistrationEndedBehindItsErrorPanelEndsItsPage)
{
    const std::pair<const char*, std::string> cases[] = {
        { "an error result", resultUrl ("je=Email%20already%20taken") },
        { "a completed result that signs nobody in", resultUrl ("jc=1&expires_in=3600") },
    };

    for (const auto& [name, result] : cases)
    {
        reachRegistrationPage (redirectPage (result));
        // The helper's process id is taken at once, while the page still runs.
        const auto helper = zentrova::test::helperOf (*signUp().getBrowser());
        ASSERT_GT (helper, 0) << name;
        ASSERT_TRUE (waitUntil ([&] { return signUp().getErrorPanel() != nullptr; }, webWaitMs)) << name;
        // The helper must end behind the panel, while the panel keeps showing.
        EXPECT_TRUE (waitUntil ([&] { return zentrova::test::processHasEnded (helper); }, webWaitMs)) << name << ": the page still runs";
        EXPECT_TRUE (signUp().getErrorPanel()->isShowing()) << name;
        wizard.reset();
    }
}

TEST_F (SignUpPageTest, TheRegistrationPageOpenedAgainShowsItsOwnPage)
{
    const auto visits = std::make_shared<std::atomic<int>> (0);
    // The first load of the registration path gets the first colour and every later load the
    // second.
    server.on ("GET", registerPath, [visits] (const auto&) { return colouredPage (++*visits == 1 ? firstPageColour : secondPageColour); });
    showRegistrationPage();
    ASSERT_TRUE (waitUntil ([&] { return screenShowsPage (*signUp().getBrowser(), firstPageColour); }, webWaitMs)) << "the first visit shows no page";

    signUp().back();
    ASSERT_EQ (wizard->getCurrentPage(), &wizard->getEmailView());
    wizard->getEmailView().getEmailField().setText ("new@example.com");
    click (wizard->getEmailView().getNextButton());
    ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signUp(); }));
    // The second load must have happened and finished before the colour is checked.
    ASSERT_TRUE (waitUntil ([&] { return *visits == 2 && signUp().getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    // The screen shows the second colour, not what the first visit left behind.
    EXPECT_TRUE (waitUntil ([&] { return screenShowsPage (*signUp().getBrowser(), secondPageColour); })) << "the second visit does not show its page";
}

TEST_F (SignUpPageTest, NoRequestOfAFrameReachesTheStoreSoTheRegistrationHandsOverTheUsersOwnToken)
{
    // A widget of another site inside the registration page signs the store in as the attacker
    // with a request of its own; then the user clicks the page's own "Create account".
    using zentrova::test::StoreSessionPages;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    StoreSessionPages pages (server, foreign, registerPath);
    const auto ways = pages.ways();

    for (size_t i = 0; i < ways.size(); ++i)
    {
        const auto& way = ways[i];
        server.clearRequests();
        // A registration page holding the frame of this way.
        reachRegistrationPage (StoreSessionPages::registrationPage (pages.frame (i)));
        const auto ended = [&] { return wizard->getParentComponent() == nullptr || signUp().getErrorPanel() != nullptr; };

        // Waits until the frame has done its part, or until the store saw the planted session,
        // which the checks below fail.
        ASSERT_TRUE (waitUntil ([&] { return pages.settled (i) || pages.plantedSessionSeen() || ended(); }, webWaitMs)) << way.name;
        ASSERT_FALSE (ended()) << way.name << ": " << (signUp().getErrorPanel() != nullptr ? signUp().getErrorPanel()->getMessage() : user->getToken());
        // Clicks the page's own Create account by finding enough pixels of its colour on the
        // screen, retrying until they show.
        ASSERT_TRUE (waitUntil ([&] { return zentrova::test::screenclick::clickColour (signUp().getBrowser()->getScreenBounds(),
                                                                                       juce::Colour (StoreSessionPages::createAccountColour),
                                                                                       StoreSessionPages::minimumPixels); },
                                webWaitMs))
            << way.name << ": the page's own Create account was never clicked";
        ASSERT_TRUE (waitUntil (ended, webWaitMs)) << way.name << ": the registration never ended";

        // The token handed over is the user's own.
        EXPECT_EQ (user->getToken(), StoreSessionPages::ownToken) << way.name;
        EXPECT_EQ (pages.loginsSeen(), 0u) << way.name << ": the frame's request reached the store";
        EXPECT_FALSE (pages.plantedSessionSeen()) << way.name;
        // Exactly one registration post, the one the user's click made.
        EXPECT_EQ (countRequests ("POST", registerPath), 1u) << way.name;
        EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << way.name << ": a window of the engine's own shows";
        wizard.reset();
    }
}

TEST_F (SignUpPageTest, EveryVisitStartsWithNoSessionOfTheStore)
{
    // Before the visit, the store was signed in as the attacker, its cookie kept for an hour: by a
    // foreign frame inside a store page of another flow, which shares the engine's profile; by a
    // foreign page that the user followed a link to in an earlier visit, left by the way back; or
    // by a foreign frame in an earlier visit that sent the main frame to the store's login.
    using zentrova::test::StoreSessionPages;
    zentrova::test::FakeServer foreign ("127.0.0.2");
    StoreSessionPages pages (server, foreign, registerPath);
    // /card is a store page of another flow, holding a frame that sends a request of its own.
    server.on ("GET", "/card", FakeReply::text (StoreSessionPages::registrationPage (pages.fetchingFrame()), "text/html"));

    enum class Planter
    {
        anotherFlowsFrame,
        followedLink,
        framesTopNavigation
    };

    struct Case
    {
        const char* name;
        Planter planter;
        std::string registrationPage;
    };

    const Case cases[] = {
        { "a foreign frame in another flow's store page", Planter::anotherFlowsFrame, StoreSessionPages::registrationPage ({}) },
        { "a foreign page that an earlier visit followed a link to", Planter::followedLink, StoreSessionPages::registrationPage (pages.partnerLink()) },
        { "a foreign frame that sent an earlier visit's main frame to the store's login", Planter::framesTopNavigation,
          StoreSessionPages::registrationPage (pages.loginSendingFrame()) },
    };

    const auto clickOnPage = [&] (juce::uint32 colour)
    {
        return waitUntil ([&] { return zentrova::test::screenclick::clickColour (signUp().getBrowser()->getScreenBounds(), juce::Colour (colour),
                                                                                 StoreSessionPages::minimumPixels); },
                          webWaitMs);
    };

    for (const auto& c : cases)
    {
        server.clearRequests();
        const auto visits = std::make_shared<std::atomic<int>> (0);
        // The first load serves the case's page; every later load serves a plain registration
        // page.
        server.on ("GET", registerPath, [visits, first = FakeReply::text (c.registrationPage, "text/html"),
                                         later = FakeReply::text (StoreSessionPages::registrationPage ({}), "text/html")] (const auto&)
        {
            return ++*visits == 1 ? first : later;
        });

        // The planting visit, if any, loads the registration page once.
        int visitsBefore = 0;

        // This case plants the session from a separate BrowserView sharing the engine's profile,
        // closed before the wizard's visit.
        if (c.planter == Planter::anotherFlowsFrame)
        {
            {
                // Scoped so the other view is destroyed before the registration visit begins.
                BrowserView other;
                window.addAndMakeVisible (other);
                other.setBounds (window.getLocalBounds());
                other.loadUrl (juce::URL (server.url() + "/card"));
                ASSERT_TRUE (waitUntil ([&] { return pages.plantedSessionSeen(); }, webWaitMs)) << c.name << ": the session was never planted";
                other.close();
            }

            // The wizard's only visit, so visitsBefore stays 0.
            showRegistrationPage();
        }
        else
        {
            // The first visit plants the session and is left by the way back below.
            showRegistrationPage();

            if (c.planter == Planter::followedLink)
            {
                // The page's link to the foreign page is clicked by its colour on the screen.
                ASSERT_TRUE (clickOnPage (StoreSessionPages::linkColour)) << c.name << ": the link was never clicked";
            }

            auto& back = signUp().getBackButton();
            // The store must have seen the planted session, and the page must show the way back.
            ASSERT_TRUE (waitUntil ([&] { return pages.plantedSessionSeen() && back.isShowing(); }, webWaitMs)) << c.name << ": the session was never planted";
            const auto bar = window.getLocalArea (&back, back.getLocalBounds());
            ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::coversAny (window, bar); })) << c.name << ": the page covers the way back";
            EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << c.name << ": a window of the engine's own shows";
            zentrova::test::screenclick::clickAt (back.getScreenBounds().getCentre());
            ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &wizard->getEmailView(); })) << c.name << ": the click did not reach the way back";
            EXPECT_FALSE (user->isSignedIn()) << c.name;
            // Loads so far, so the wait below counts only the new visit's load.
            visitsBefore = *visits;
            wizard->getEmailView().getEmailField().setText ("new@example.com");
            // A real click on Next starts the new visit.
            zentrova::test::screenclick::clickAt (wizard->getEmailView().getNextButton().getScreenBounds().getCentre());
            ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signUp(); }, webWaitMs)) << c.name;
        }

        // The new visit's own load of the registration page.
        ASSERT_TRUE (waitUntil ([&] { return *visits > visitsBefore; }, webWaitMs)) << c.name;
        const auto requests = server.requests();
        // Searched from the back, the latest registration load is the new visit's own.
        const auto ownLoad = std::find_if (requests.rbegin(), requests.rend(), [] (const auto& r) { return r.method == "GET" && r.path == registerPath; });
        ASSERT_NE (ownLoad, requests.rend()) << c.name;
        // It must carry no cookie: no store session from before reaches the new visit.
        EXPECT_FALSE (ownLoad->hasHeader ("cookie")) << c.name << ": the visit's own load sent " << ownLoad->header ("cookie");

        const auto ended = [&] { return wizard->getParentComponent() == nullptr || signUp().getErrorPanel() != nullptr; };
        ASSERT_TRUE (clickOnPage (StoreSessionPages::createAccountColour)) << c.name << ": the page's own Create account was never clicked";
        ASSERT_TRUE (waitUntil (ended, webWaitMs)) << c.name << ": the registration never ended";
        // Despite the earlier session, the handed-over token is the user's own.
        EXPECT_EQ (user->getToken(), StoreSessionPages::ownToken) << c.name;
        EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << c.name << ": a window of the engine's own shows";
        wizard.reset();
    }
}
