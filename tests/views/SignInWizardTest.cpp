/*
 * Checks the sign-in side of the welcome wizard against the fake server of AccountPagesTest, where
 * the address page looks the address up and the password page then asks the token path for a
 * sign-in that ends the wizard. Each test works on a WelcomeView laid out in a plain 1000 by 800
 * component. It sets the server's reply for a path before the click that sends the request, then
 * waits until the page is no longer busy or the wanted page is current. Results are read from the
 * page's error text, the wizard's current page, the shared user and the requests the server
 * recorded.
 */
#include "service/ServiceConfig.h"
#include "tests/support/LoginForm.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/TestEnvironment.h"
#include "tests/views/AccountTestSupport.h"
#include "views/WelcomeView.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;

// The address is the last segment of this path, so a test that submits another address, as Gallery
// does, registers a path of its own.
constexpr const char* lookupPath = "/v1/users/email/ann@example.com";

class SignInWizardTest : public zentrova::test::AccountPagesTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because makeWizard hands the base's user to the view.
        AccountPagesTest::SetUp();
        makeWizard();
    }

    void TearDown() override
    {
        // The view was built with the base fixture's user, so it is destroyed before the base
        // tears down.
        wizard.reset();
        AccountPagesTest::TearDown();
    }

    void makeWizard (const juce::String& banner = {})
    {
        // The banner is read back through getMessage; the lookup test expects it cleared on
        // success and kept on failure.
        wizard = std::make_unique<WelcomeView> (user, banner);
        window.setSize (1000, 800);
        window.addAndMakeVisible (*wizard);
        wizard->setBounds (window.getLocalBounds());
    }

    EmailView& emailPage() { return wizard->getEmailView(); }
    SignInView& signInPage() { return wizard->getSignInView(); }

    /** Types the address and presses "next", then waits until the page is no longer busy. */
    void submitAddress (const juce::String& address)
    {
        emailPage().getEmailField().setText (address);
        click (emailPage().getNextButton());
        // waitUntil returns false once its wait runs out; an ASSERT inside a helper ends only the
        // helper, so the calling test goes on after a failed wait.
        ASSERT_TRUE (waitUntil ([&] { return ! emailPage().isBusy(); }));
    }

    void reachPasswordPage()
    {
        // An empty JSON object with the default status is all the lookup needs to lead on to the
        // password page.
        server.on ("GET", lookupPath, FakeReply::json ("{}"));
        submitAddress ("ann@example.com");
        ASSERT_EQ (wizard->getCurrentPage(), &signInPage());
    }

    juce::Component window;
    std::unique_ptr<WelcomeView> wizard;
};
}

TEST_F (SignInWizardTest, TheLookupLeadsOnOrExplains)
{
    struct Case
    {
        FakeReply reply;
        const char* error;   // empty: the lookup succeeded
        bool passwordPage;
    };

    // A 404 leads to the registration page, whose web view SignUpPageTest drives.
    const Case cases[] = {
        { FakeReply::json ("{}", 200), "", true },
        { FakeReply::json (R"({"message": "The email must be valid."})", 422), EmailView::invalidAddressText, false },
        { FakeReply::json (R"({"message": "Maintenance until noon."})", 500), "Maintenance until noon.", false },
        { FakeReply::json (R"({"error": "boom"})", 500), EmailView::invalidResponseText, false },
        { FakeReply::text ("<html>Bad gateway</html>", "text/html", 200), EmailView::connectionText, false },
    };

    for (const auto& c : cases)
    {
        wizard.reset();
        user->setEmail ({});
        makeWizard ("Your session ended.");
        server.on ("GET", lookupPath, c.reply);
        submitAddress ("ann@example.com");

        const juce::String error (c.error);
        // Streaming the status labels any failure with the case it came from.
        EXPECT_EQ (emailPage().getErrorText(), error) << c.reply.status;
        EXPECT_EQ (emailPage().getHelpButton().isVisible(), error.isNotEmpty()) << c.reply.status;
        EXPECT_EQ (wizard->getCurrentPage() == &signInPage(), c.passwordPage) << c.reply.status;

        // A success moves the address from the field into the user and clears the banner; a
        // failure leaves field, user and banner as they were.
        if (error.isEmpty())
        {
            EXPECT_EQ (user->getEmail(), "ann@example.com");
            EXPECT_EQ (emailPage().getEmailField().getText(), "");
            EXPECT_EQ (wizard->getMessage(), "");
        }
        else
        {
            EXPECT_EQ (user->getEmail(), "");
            EXPECT_EQ (emailPage().getEmailField().getText(), "ann@example.com");
            EXPECT_EQ (wizard->getMessage(), "Your session ended.");
        }
    }

    // Requests pile up over all five cases; the first, sent while nobody is signed in, must carry
    // the app-version header and no authorization header.
    const auto requests = server.requests();
    ASSERT_FALSE (requests.empty());
    EXPECT_TRUE (requests.front().hasHeader ("app-version"));
    EXPECT_FALSE (requests.front().hasHeader ("authorization"));
}

TEST_F (SignInWizardTest, NoConnectionAndAnEmptyAddressAreExplained)
{
    // An empty address is turned away by the page itself, so the server sees no request at all.
    submitAddress ("");
    EXPECT_EQ (emailPage().getErrorText(), EmailView::emptyAddressText);
    EXPECT_EQ (server.requestCount(), 0u);

    // Pointing the service at a loopback port where nothing listens makes the lookup fail to
    // connect; the configuration is read again so the next request uses the new address.
    setenv ("ZENTROVA_API_URL", ("http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort())).c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    submitAddress ("ann@example.com");
    EXPECT_EQ (emailPage().getErrorText(), EmailView::connectionText);
    EXPECT_EQ (wizard->getCurrentPage(), &emailPage());
}

TEST_F (SignInWizardTest, NextTwiceSendsOneLookupAndTheAnswerBelongsToTheAddressAskedAbout)
{
    // The gate keeps the first lookup's reply back until it is opened, so the second click and the
    // direct submit both happen while that lookup is in flight.
    zentrova::test::ReplyGate gate;
    server.on ("GET", lookupPath, gate.hold (FakeReply::json ("{}")));
    emailPage().getEmailField().setText ("ann@example.com");
    click (emailPage().getNextButton());
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived.load(); }));
    emailPage().getEmailField().setText ("bob@example.com");
    click (emailPage().getNextButton());
    emailPage().submit();
    gate.open();

    ASSERT_TRUE (waitUntil ([&] { return wizard->getCurrentPage() == &signInPage(); }));
    EXPECT_EQ (server.requestCount(), 1u);
    EXPECT_EQ (user->getEmail(), "ann@example.com");
}

TEST_F (SignInWizardTest, AnAddressIsOnePathSegment)
{
    // The route holds the address verbatim and the recorded query must be empty: the space, slash,
    // dots, question mark and hash all stay inside one segment instead of changing the path or
    // starting a query.
    server.on ("GET", "/v1/users/email/a b/../c?d#e@example.com", FakeReply::json ("{}", 200));
    submitAddress ("a b/../c?d#e@example.com");
    EXPECT_EQ (wizard->getCurrentPage(), &signInPage());
    EXPECT_EQ (server.requests().front().rawQuery, "");
}

TEST_F (SignInWizardTest, ASignedInUserIsSignedOutFirst)
{
    signIn ("old@example.com");
    // Requests made by signIn are dropped, so only the wizard's own remain.
    server.clearRequests();
    reachPasswordPage();

    // Only logout and lookup requests are kept, in the order the server received them; the
    // sign-out must come first.
    std::vector<std::string> order;
    for (const auto& request : server.requests())
        if (request.path == logoutPath || request.path == lookupPath)
            order.push_back (request.method + " " + request.path);

    EXPECT_EQ (order, (std::vector<std::string> { std::string ("POST ") + logoutPath, std::string ("GET ") + lookupPath }));
    EXPECT_FALSE (user->isSignedIn());
}

TEST_F (SignInWizardTest, AFailedSignOutStopsTheLookup)
{
    signIn ("old@example.com");
    server.on ("POST", logoutPath, FakeReply::json ("{}", 500));
    server.clearRequests();
    // The lookup route is set so that a lookup, if one were sent, would succeed; the count of zero
    // below proves none was.
    server.on ("GET", lookupPath, FakeReply::json ("{}"));
    submitAddress ("ann@example.com");

    EXPECT_EQ (emailPage().getErrorText(), User::logoutFailedText);
    EXPECT_EQ (countRequests ("GET", lookupPath), 0u);
    EXPECT_EQ (wizard->getCurrentPage(), &emailPage());
}

TEST_F (SignInWizardTest, ThePasswordPageSignsInAndFinishesTheWizard)
{
    reachPasswordPage();
    auto& page = signInPage();

    // With no password typed, the page answers by itself and nothing is posted.
    click (page.getNextButton());
    EXPECT_EQ (page.getErrorText(), SignInView::emptyPasswordText);
    EXPECT_EQ (countRequests ("POST", tokenPath), 0u);

    server.on ("POST", tokenPath, FakeReply::json (R"({"message": "Wrong password.", "code": "invalid_credentials"})", 401));
    page.getPasswordField().setText ("wrong");
    // Return in the password field submits just as the next button does.
    pressReturn (page.getPasswordField());
    ASSERT_TRUE (waitUntil ([&] { return page.getErrorText() == "Wrong password."; }));
    // While the wizard still has the window as parent, the flow has not ended; the end shows as
    // its removal from the window.
    EXPECT_EQ (wizard->getParentComponent(), &window);

    serveSignIn ("ann@example.com");
    // The ampersand and space check the form's encoding; expectedLoginForm gives the decoded
    // fields the server should receive.
    page.getPasswordField().setText ("p&ss word");
    click (page.getNextButton());
    ASSERT_TRUE (waitUntil ([&] { return wizard->getParentComponent() == nullptr; }));
    EXPECT_TRUE (user->isSignedIn());
    EXPECT_EQ (page.getPasswordField().getText(), "");
    EXPECT_EQ (page.getErrorText(), "");

    // The last token request is the successful one; the wrong-password request came first, making
    // two in all.
    std::vector<std::pair<std::string, std::string>> lastForm;
    for (const auto& request : server.requests())
        if (request.path == tokenPath)
            lastForm = request.form;

    EXPECT_EQ (countRequests ("POST", tokenPath), 2u);
    EXPECT_EQ (lastForm, zentrova::test::expectedLoginForm ("ann@example.com", "p&ss word"));
}

TEST_F (SignInWizardTest, BackReturnsToTheEmptiedAddressPage)
{
    reachPasswordPage();
    signInPage().getPasswordField().setText ("half typed");
    click (signInPage().getBackButton());
    EXPECT_EQ (wizard->getCurrentPage(), &emailPage());
    EXPECT_EQ (signInPage().getPasswordField().getText(), "");
    EXPECT_TRUE (emailPage().isVisible());
    EXPECT_FALSE (signInPage().isVisible());
}

TEST_F (SignInWizardTest, Gallery)
{
    // A banner needs a wizard built with it, so the one made in SetUp is replaced.
    wizard.reset();
    makeWizard ("You have been signed out.");
    emailPage().getEmailField().setText ("ann@example");
    shoot (*wizard, "wizard-email-banner");

    // The address without a dot has a path of its own; a 422 there puts the page in its error
    // state for the second picture.
    server.on ("GET", "/v1/users/email/ann@example", FakeReply::json ("{}", 422));
    submitAddress ("ann@example");
    shoot (*wizard, "wizard-email-error");

    reachPasswordPage();
    signInPage().getPasswordField().setText ("secret");
    // The error is set directly, without sending any sign-in request.
    signInPage().showError ("Wrong password.");
    const auto picture = shoot (*wizard, "wizard-password");
    // The logo is drawn above the title.
    EXPECT_GT (zentrova::test::countNonBackgroundPixels (picture.getClippedImage ({ 400, 100, 200, 200 })), 100);
}
