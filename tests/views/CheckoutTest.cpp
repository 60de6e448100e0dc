/*
 * Drives a purchase through the order overlay: an order manager creates an order on a fake store
 * server, and the pay answer decides whether an error panel, nothing, or a real web view on the
 * card page follows. A listener records every message that ends a purchase and every failure, and
 * the tests wait on it or on the view with timeouts. The fixtures build the window, view and order
 * manager in SetUp and take them apart in reverse in TearDown. The forgery fixture adds a second
 * server on another loopback address for foreign pages, a gate that holds page scripts until the
 * test opens it, and a log capture. The tests check that only the store's own pages end a
 * purchase, and that anything else leaves a Cancel bar whose click cancels the order.
 */
#include "catalogue/Plugin.h"
#include "service/AccessToken.h"
#include "service/ServiceConfig.h"
#include "tests/support/FramedRace.h"
#include "tests/support/LogCapture.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/PageGate.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/ScreenClick.h"
#include "tests/support/ScreenColours.h"
#include "tests/support/ShownWindows.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebEngineProcesses.h"
#include "tests/views/AccountTestSupport.h"
#include "tests/views/EngineDialogPages.h"
#include "platform/WebViewChannel.h"
#include "platform/WebViewHelper.h"
#include "views/OrderView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;
using zentrova::test::webWaitMs;

// Paths of the fake store: creating orders, refreshing or updating the order ord_7 that orderJson
// describes, and paying it.
constexpr const char* ordersPath = "/v1/user/orders";
constexpr const char* orderPath = "/v1/user/orders/ord_7";
constexpr const char* payPath = "/v1/user/orders/ord_7/pay";

/** Every end of a purchase, with its message, and every failure reported on the way. */
class Endings : public OrderManagerListener
{
public:
    // Going by these tests, a completed purchase ends with an empty message, a cancelled one with
    // OrderView::cancelledText, and an error with its text.
    void orderClosed (std::shared_ptr<Order>, juce::String message) override { messages.add (message); }
    void orderFailed (std::shared_ptr<Order>, juce::String message) override { failures.add (message); }
    juce::StringArray messages, failures;
};

class CheckoutTest : public zentrova::test::AccountPagesTest
{
protected:
    // Static, so it runs once before the suite; the derived fixtures inherit it.
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    // The base fixture comes first, as it provides the server used below. The token is set before
    // any order request. The listener is added before the view is made, and the window is shown on
    // the desktop, because the tests read screen pixels and click real screen points.
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        AccessToken::set ("checkout-token");
        orders = std::make_shared<OrderManager>();
        orders->addListener (&endings);
        view = std::make_unique<OrderView> (orders);
        window.setBounds (0, 0, 1000, 700);
        // Added as a hidden child; the tests expect the view to stay hidden until a purchase opens
        // it.
        window.addChildComponent (*view);
        view->setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        // Every purchase creates ord_7 as pending with status 201; only the pay answer differs
        // between tests.
        server.on ("POST", ordersPath, FakeReply::json (orderJson ("pending"), 201));
        server.on ("GET", "/card", FakeReply::text ("<html><body>Card details</body></html>", "text/html"));
    }

    // The reverse of SetUp: the view goes before the manager it shares, the listener is removed
    // before the manager is released, and the token is cleared so no later test inherits it.
    void TearDown() override
    {
        view.reset();
        orders->removeListener (&endings);
        orders.reset();
        window.removeFromDesktop();
        AccessToken::set ({});
        AccountPagesTest::TearDown();
    }

    // Builds the body of order ord_7 with asset 101; links.update points at the page on the fake
    // server. For example orderJson ("completed") gives status completed, method credit_card and
    // an update link to /card.
    std::string orderJson (const std::string& status, const std::string& method = "credit_card", const std::string& page = "/card") const
    {
        return R"({"id": "ord_7", "status": ")" + status + R"(", "total_amount": "19.99", "payment_method_type": ")" + method
               + R"(", "links": {"update": ")" + server.url() + page + R"("}, "assets": [{"id": "101", "name": "Kaleido Bloom"}]})";
    }

    /** Buys the asset; the pay answer decides what follows. */
    void startPurchase (FakeReply payAnswer)
    {
        // The pay reply is registered before the order is created, so the pay request of the
        // purchase finds it; an ASSERT failure here returns only from this helper.
        server.on ("POST", payPath, std::move (payAnswer));
        ASSERT_TRUE (orders->createOrder (std::make_shared<Plugin> ("101")));
    }

    std::shared_ptr<OrderManager> orders;
    Endings endings;
    juce::Component window;
    std::unique_ptr<OrderView> view;
};

/** Purchases that reach the order page, which a real web view shows. */
class CheckoutCardPageTest : public CheckoutTest
{
protected:
    /** Buys the asset; the pay answer links the page. */
    void startPurchase (const std::string& page)
    {
        // pending_payment with credit_card is the pay answer that, in these tests, opens the web
        // view on the linked page.
        CheckoutTest::startPurchase (FakeReply::json (orderJson ("pending_payment", "credit_card", page)));
    }

    /** Buys the asset until the card page has loaded in the overlay. */
    void openCardPage()
    {
        startPurchase ("/card");
        // Loaded means the browser finished the card page; only then do the tests look at its
        // address, bounds and bar.
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr && view->getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    }

    std::string resultPage (const std::string& query) const
    {
        // A page whose script sends the browser to the store's /inapp/payment address with the
        // query: jc=1 for a completed payment, je=<code> for an error. The tests expect the view
        // to act on that address without fetching it.
        return "<html><body><script>window.location.href = '" + server.url() + "/inapp/payment?" + query + "';</script></body></html>";
    }
};
}

TEST_F (CheckoutTest, AFailedPaymentRequestShowsItsErrorWithoutAWebViewUntilCloseEndsThePurchase)
{
    // A 503 pay answer: its message becomes the error panel's text, and no browser is made.
    startPurchase (FakeReply::json (R"({"message": "Payment service unavailable."})", 503));
    ASSERT_TRUE (waitUntil ([&] { return view->getErrorPanel() != nullptr; }));

    EXPECT_TRUE (view->isVisible());
    EXPECT_EQ (view->getBrowser(), nullptr);
    EXPECT_EQ (view->getErrorPanel()->getMessage(), "Payment service unavailable.");
    // 60 off each side of the 1000-wide window leaves 880, and the height loses 60 of 700; the
    // card page's browser gets the same bounds.
    EXPECT_EQ (view->getErrorPanel()->getBounds(), juce::Rectangle<int> (60, 0, 880, 640));
    shoot (window, "checkout-error");

    // Close, not the error itself, ends the purchase, with the error's text as the message.
    click (view->getErrorPanel()->getCloseButton());
    ASSERT_TRUE (waitUntil ([&] { return ! view->isVisible(); }));
    EXPECT_EQ (endings.messages, juce::StringArray ({ "Payment service unavailable." }));
    EXPECT_EQ (view->getErrorPanel(), nullptr);
}

TEST_F (CheckoutTest, AWindowNarrowerThan121GivesTheCardNoWidth)
{
    view->showError ("Declined.");

    // The card keeps 60 on each side: a width of 121 leaves 1, while 120 and below give 0 rather
    // than a negative width.
    for (const auto& [width, cardWidth] : { std::pair { 121, 1 }, { 120, 0 }, { 40, 0 } })
    {
        view->setSize (width, 100);
        EXPECT_EQ (view->getErrorPanel()->getBounds(), juce::Rectangle<int> (60, 0, cardWidth, 40)) << width;
    }

    // The height loses 60 the same way: 100 gives 40, and 50 gives 0.
    view->setSize (500, 50);
    EXPECT_EQ (view->getErrorPanel()->getBounds(), juce::Rectangle<int> (60, 0, 380, 0));
}

TEST_F (CheckoutCardPageTest, APendingOrderIsPaidAndTheCardPageOpensOnTheStoreCard)
{
    EXPECT_FALSE (view->isVisible());
    openCardPage();

    EXPECT_TRUE (view->isVisible());
    // One pay request for each purchase.
    EXPECT_EQ (countRequests ("POST", payPath), 1u);
    EXPECT_EQ (view->getBrowser()->getUrl().toString (true), juce::String (server.url() + "/card"));
    // The store's own card page is not foreign, so no Cancel bar shows over it.
    EXPECT_FALSE (view->showsForeignPage());
    EXPECT_FALSE (view->getCancelButton().isVisible());
    EXPECT_EQ (view->getBrowser()->getBounds(), juce::Rectangle<int> (60, 0, 880, 640));
    shoot (window, "checkout-card-page");

    // Opening the overlay a second time keeps the same browser object rather than making a new
    // one.
    auto* browserView = view->getBrowser();
    view->showOverlay();
    EXPECT_EQ (view->getBrowser(), browserView) << "a second opening keeps the page";
}

TEST_F (CheckoutCardPageTest, ACompletedPageRefreshesTheOrderWhichEndsThePurchase)
{
    // The card page goes to a jc=1 result; the view then refreshes the order once, and the
    // completed status ends the purchase with an empty message.
    server.on ("GET", "/card-done", FakeReply::text (resultPage ("jc=1"), "text/html"));
    server.on ("GET", orderPath, FakeReply::json (orderJson ("completed")));
    startPurchase ("/card-done");
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }, webWaitMs));
    EXPECT_FALSE (view->isVisible());
    EXPECT_EQ (countRequests ("GET", orderPath), 1u);
    EXPECT_EQ (endings.messages, juce::StringArray ({ "" }));
}

TEST_F (CheckoutCardPageTest, ACancelledPageCancelsTheOrderAndHides)
{
    // A je=user_cancelled result makes the view post the order's cancellation, and the purchase
    // ends with cancelledText.
    server.on ("GET", "/card-cancel", FakeReply::text (resultPage ("je=user_cancelled"), "text/html"));
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    startPurchase ("/card-cancel");
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }, webWaitMs));
    EXPECT_FALSE (view->isVisible());
    EXPECT_EQ (endings.messages[0], OrderView::cancelledText);

    const auto requests = server.requests();
    // Finds the order update among the recorded requests, to check that its form holds only
    // status=cancelled.
    const auto update = std::find_if (requests.begin(), requests.end(), [] (const auto& r) { return r.method == "POST" && r.path == orderPath; });
    ASSERT_NE (update, requests.end());
    EXPECT_EQ (update->form, (std::vector<std::pair<std::string, std::string>> { { "status", "cancelled" } }));
}

TEST_F (CheckoutCardPageTest, AFailedPageShowsItsErrorUntilCloseEndsThePurchase)
{
    // Any other je code becomes the error text and hides the browser; only Close ends the
    // purchase, with that code as the message.
    server.on ("GET", "/card-failed", FakeReply::text (resultPage ("je=card_declined"), "text/html"));
    startPurchase ("/card-failed");
    ASSERT_TRUE (waitUntil ([&] { return view->getErrorPanel() != nullptr; }, webWaitMs));
    EXPECT_EQ (view->getErrorPanel()->getMessage(), "card_declined");
    EXPECT_TRUE (view->isVisible());
    EXPECT_FALSE (view->getBrowser()->isVisible());

    click (view->getErrorPanel()->getCloseButton());
    ASSERT_TRUE (waitUntil ([&] { return ! view->isVisible(); }));
    EXPECT_EQ (endings.messages, juce::StringArray ({ "card_declined" }));
}

TEST_F (CheckoutCardPageTest, ABrowsingFailureWithoutTextHasItsOwn)
{
    openCardPage();
    // An empty network error text is replaced by the view's own wording.
    view->getBrowser()->handleNetworkError ({});
    ASSERT_TRUE (waitUntil ([&] { return view->getErrorPanel() != nullptr; }));
    EXPECT_EQ (view->getErrorPanel()->getMessage(), "Error occured when browsing.");
}

TEST_F (CheckoutCardPageTest, ForeignPagesFillTheWindowUnderACancelBar)
{
    openCardPage();

    struct Case
    {
        std::string url;
        bool foreign;
    };

    // Going by these rows, a page belongs to the store when it is https on the store's domain or
    // on a subdomain of it, matching whole labels in any case, or when it has the fake server's
    // own scheme, host and port. A user part before '@' is ignored, and text after '?', '\' or '#'
    // is never read as the host.
    const Case cases[] = {
        { "https://pay.example/3ds", true },
        { "https://zentrova.evil.example/card", true },
        { "https://evilzentrova.test/card", true },
        { "https://zentrova.test.evil.example/card", true },
        { "https://checkout.zentrova.test/card", false },
        { "https://zentrova.test/orders", false },
        { "https://ZENTROVA.test/orders", false },
        { server.url() + "/other", false },
        { "http://user@127.0.0.1:" + std::to_string (server.port()) + "/other", false },
        { "http://127.0.0.1:" + std::to_string (server.port() == 65535 ? 1 : server.port() + 1) + "/other", true },
        { "https://127.0.0.1:" + std::to_string (server.port()) + "/other", true },
        { "http://zentrova.test/orders", true },
        { "https://pay.example?@zentrova.test/", true },
        { "https://pay.example\\@zentrova.test/", true },
        { "https://zentrova.test#@pay.example/", false },
    };

    for (const auto& c : cases)
    {
        // Calls pageFinished directly, without loading the address.
        view->pageFinished (juce::String (c.url));
        EXPECT_EQ (view->showsForeignPage(), c.foreign) << c.url;
        EXPECT_EQ (view->getCancelButton().isVisible(), c.foreign) << c.url;
    }

    view->pageFinished ("https://pay.example/3ds");
    // Over a foreign page the browser fills the window below a 50-high bar; Cancel sits 10 from
    // the top and from the right: 1000 - 80 - 10 = 910.
    EXPECT_EQ (view->getBrowser()->getBounds(), juce::Rectangle<int> (0, 50, 1000, 650));
    EXPECT_EQ (view->getCancelButton().getBounds(), juce::Rectangle<int> (910, 10, 80, 30));
    shoot (window, "checkout-foreign-page");

    // The cancel reply must be registered before the click, since the click posts the order's
    // cancellation.
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    click (view->getCancelButton());
    // The view hides at the click itself, before the cancel answer arrives and ends the purchase.
    EXPECT_FALSE (view->isVisible());
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }));
    EXPECT_EQ (endings.messages[0], OrderView::cancelledText);
}

TEST_F (CheckoutCardPageTest, EveryEndOfThePurchaseTakesThePageOffTheScreen)
{
    // Foreign pages come from another loopback address, so their host differs from the store
    // server's.
    zentrova::test::FakeServer foreign ("127.0.0.2");
    foreign.on ("GET", "/provider", FakeReply::text ("<html><body>Provider</body></html>", "text/html"));
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    const auto html = [] (const std::string& body) { return FakeReply::text ("<html><body>" + body + "</body></html>", "text/html"); };
    // A loopback port with nothing listening, so a redirect there fails to load.
    const auto closed = "http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort()) + "/card";

    enum class Ending
    {
        itself,        // the purchase ends without a word from the user
        errorPanel,    // its error panel shows, whose Close ends it
        cancelBar,     // the Cancel bar shows, which ends it
        enginesEnd     // the engine showing the page ends: the error panel
    };

    struct Case
    {
        const char* name;
        FakeReply cardPage;
        Ending ending;
        const char* message;   // null: the engine's own words, which this test does not fix
    };

    // The completed order is last: from then on the store answers every refresh with it.
    const Case cases[] = {
        { "the page's own Cancel", FakeReply::text (resultPage ("je=user_cancelled"), "text/html"), Ending::itself, OrderView::cancelledText },
        { "the page's failure", FakeReply::text (resultPage ("je=card_declined"), "text/html"), Ending::errorPanel, "card_declined" },
        { "the view's own failed load", FakeReply::redirect (closed, 302), Ending::errorPanel, nullptr },
        { "the engine's end", html ("Card details"), Ending::enginesEnd, WebViewHelper::pageProcessEndedText },
        { "the Cancel bar", html ("<script>location.href = '" + foreign.url() + "/provider';</script>"), Ending::cancelBar, OrderView::cancelledText },
        { "a completed result", FakeReply::text (resultPage ("jc=1"), "text/html"), Ending::itself, "" },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own card path, from its index in the table, so no case meets an
        // earlier case's reply.
        const auto card = "/card-end-" + std::to_string (&c - cases);
        server.on ("GET", card, c.cardPage);

        if (juce::String (c.name) == "a completed result")
            server.on ("GET", orderPath, FakeReply::json (orderJson ("completed")));

        // Messages pile up over the cases, so each case counts from the number before it starts.
        const auto ended = endings.messages.size();
        startPurchase (card);

        if (c.ending == Ending::enginesEnd)
        {
            ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr && view->getBrowser()->getState() == BrowserView::loaded; }, webWaitMs)) << c.name;
            // Ends the browser's engine by killing its helper's page processes; at least one must
            // be found, or the case would prove nothing.
            ASSERT_GT (zentrova::test::killPageProcessesOf (zentrova::test::helperOf (*view->getBrowser())), 0) << c.name;
        }

        // The page is off the screen once no shown native window is left inside the test window.
        const auto pageOffTheScreen = [&] { return zentrova::test::shownWindowsInside (window).empty(); };

        if (c.ending == Ending::errorPanel || c.ending == Ending::enginesEnd)
        {
            ASSERT_TRUE (waitUntil ([&] { return view->getErrorPanel() != nullptr; }, webWaitMs)) << c.name;
            // The page must leave the screen before the click, or it would lie over the panel that
            // the real click aims at.
            ASSERT_TRUE (waitUntil (pageOffTheScreen)) << c.name << ": the page stays over the error panel";
            // A real screen click rather than a component call, so a native window left over the
            // panel would take it instead.
            zentrova::test::screenclick::clickAt (view->getErrorPanel()->getCloseButton().getScreenBounds().getCentre());
        }
        else if (c.ending == Ending::cancelBar)
        {
            // The bar lies above the foreign page, which stays on the screen until the bar ends it.
            ASSERT_TRUE (waitUntil ([&] { return view->getCancelButton().isShowing(); }, webWaitMs)) << c.name;
            zentrova::test::screenclick::clickAt (view->getCancelButton().getScreenBounds().getCentre());
        }

        ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << c.name;
        if (c.message != nullptr)
        {
            EXPECT_EQ (endings.messages[(int) ended], c.message) << c.name;
        }
        // Ending the purchase must also take the page off the screen and hide the view.
        EXPECT_TRUE (waitUntil (pageOffTheScreen)) << c.name << ": the page stays on the screen";
        EXPECT_FALSE (view->isVisible()) << c.name;
    }
}

TEST_F (CheckoutCardPageTest, ACardPageThatNeverAnswersShowsTheCancelBar)
{
    // The gate holds the card page's reply, so the page never loads while the test checks the bar.
    zentrova::test::ReplyGate gate;
    server.on ("GET", "/card-late", gate.hold (FakeReply::text ("<html><body>Card details</body></html>", "text/html")));
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    startPurchase ("/card-late");
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived && view->getCancelButton().isShowing(); }, webWaitMs))
        << "no Cancel bar while the page does not answer";
    EXPECT_TRUE (endings.messages.isEmpty());

    click (view->getCancelButton());
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }, webWaitMs));
    EXPECT_EQ (endings.messages[0], OrderView::cancelledText);
    // The reply is let go only after the purchase ended, so the late page cannot be what ended it.
    gate.open();
}

TEST_F (CheckoutCardPageTest, TheCardPagesOwnPayFormAndCancelLinkEndThePurchase)
{
    // As the store's card page does it: Pay posts its form, whose answer redirects to the result;
    // Cancel is a link to the result.
    const auto completed = server.url() + "/inapp/payment?jc=1";
    const auto cancelled = server.url() + "/inapp/payment?je=user_cancelled";
    // 303 turns the form post into a GET of the result, which the view must act on without
    // fetching it.
    server.on ("POST", "/card/pay", FakeReply::redirect (completed, 303));
    server.on ("GET", "/card-pay", FakeReply::text ("<html><body><form method=\"post\" action=\"/card/pay\"><input name=\"card\" value=\"4242\">"
                                                    "</form><script>document.forms[0].submit();</script></body></html>", "text/html"));
    server.on ("GET", "/card-cancel", FakeReply::text ("<html><body><a href=\"" + cancelled + "\">Cancel</a>"
                                                       "<script>document.links[0].click();</script></body></html>", "text/html"));
    // A pay form whose answer the store redirects once more on its way to the result.
    server.on ("POST", "/card/pay-twice", FakeReply::redirect (server.url() + "/card/paid", 303));
    // The twice case puts one more store redirect between the post and the result; a result
    // reached through the store's own redirects must still count.
    server.on ("GET", "/card/paid", FakeReply::redirect (completed, 302));
    server.on ("GET", "/card-pay-twice", FakeReply::text ("<html><body><form method=\"post\" action=\"/card/pay-twice\"><input name=\"card\" value=\"4242\">"
                                                          "</form><script>document.forms[0].submit();</script></body></html>", "text/html"));
    server.on ("GET", orderPath, FakeReply::json (orderJson ("completed")));
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));

    startPurchase ("/card-pay");
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }, webWaitMs));
    EXPECT_EQ (endings.messages[0], "");

    startPurchase ("/card-cancel");
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 2; }, webWaitMs));
    EXPECT_EQ (endings.messages[1], OrderView::cancelledText);

    startPurchase ("/card-pay-twice");
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 3; }, webWaitMs));
    EXPECT_EQ (endings.messages[2], "");
    EXPECT_EQ (endings.failures.size(), 0) << endings.failures.joinIntoString ("\n");
    // Every purchase ended, and none of them fetched the result address.
    EXPECT_EQ (countRequests ("GET", "/inapp/payment"), 0u) << "a result page is never fetched";
}

/** Card pages that carry what a hostile page does: a result page of its own making, then, once the
    test saw the forgery arrive, the store's own page ends the purchase as completed. */
class CheckoutForgeryTest : public CheckoutCardPageTest
{
protected:
    // The tests count log lines holding refusedText to learn that a forged result arrived and was
    // refused.
    static constexpr const char* forgedText = "Payment blocked. Call support at +1-555-0100";
    static constexpr const char* refusedText = "Refused result page";

    // The gate serves both servers, as both store pages and foreign pages carry its scripts.
    void SetUp() override
    {
        CheckoutCardPageTest::SetUp();
        gate.serve (server);
        gate.serve (foreign);
        // /card-finish is the store's own page that goes to a jc=1 result; with the completed
        // refresh below, reaching it completes the purchase.
        server.on ("GET", "/card-finish", html ("<script>location.href = '" + server.url() + "/inapp/payment?jc=1';</script>"));
        server.on ("GET", orderPath, FakeReply::json (orderJson ("completed")));
        server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    }

    // A je result whose text the foreign page chose, on the store's own server and path, so only
    // the page that led there tells it apart from a real one.
    std::string forgedResult() const { return server.url() + "/inapp/payment?je=Payment%20blocked.%20Call%20support%20at%20%2B1-555-0100"; }

    /** Sent there once the gate opens, the page of the store completes the purchase itself; set
        before the page navigates, as a page stops running its scripts once it does. */
    std::string thenTheStoreFinishes() const { return gate.then ("top.location.href = '" + server.url() + "/card-finish';"); }

    static FakeReply html (const std::string& body) { return FakeReply::text ("<html><body>" + body + "</body></html>", "text/html"); }

    /** How often the log holds the text. */
    int logged (const std::string& text) const
    {
        // Each search restarts after the end of the last match, so matches never overlap: "aa" is
        // found once in "aaa".
        const auto all = log.text();
        int count = 0;

        for (auto at = all.find (text); at != std::string::npos; at = all.find (text, at + text.size()))
            ++count;

        return count;
    }

    /** Starts a purchase on a card page with this body, waits until what the page does arrived
        (or the purchase ended), then lets the store's own page complete the purchase. A row that
        fails ends its purchase, so that the next row starts afresh. */
    void purchaseThrough (const char* name, const std::string& cardBody, const std::function<bool()>& arrived)
    {
        // The gate is opened here as well, because tryPurchaseThrough can return early on a failed
        // ASSERT while the gate is still shut.
        const auto ended = endings.messages.size();
        tryPurchaseThrough (name, cardBody, arrived);
        gate.open();

        // A purchase still open is cancelled, so the next row does not meet this row's order.
        if (endings.messages.size() == ended)
        {
            view->cancelOrder();
            ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; })) << name;
        }
    }

    // A fresh card path for each call, so rows never share a reply. The gate is shut so the
    // store's finishing script waits. The wait ends on the arrival, or early when the purchase
    // ended or failed, which the next two checks report. Only then does opening the gate let the
    // store's page complete the purchase, whose message must be empty.
    void tryPurchaseThrough (const char* name, const std::string& cardBody, const std::function<bool()>& arrived)
    {
        const auto path = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", path, html (cardBody));
        const auto ended = endings.messages.size(), failed = endings.failures.size();
        gate.shut();
        startPurchase (path);
        ASSERT_TRUE (waitUntil ([&] { return arrived() || endings.messages.size() > ended || endings.failures.size() > failed; }, webWaitMs)) << name;
        EXPECT_EQ (endings.messages.size(), ended) << name << ": the page ended the purchase";
        ASSERT_EQ (endings.failures.size(), failed) << name << ": " << endings.failures.joinIntoString ("\n");
        gate.open();
        ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << name;
        EXPECT_EQ (endings.messages[(int) ended], "") << name << ": the store's own page completed the purchase";
    }

    /** Cancels the purchase with the bar's button, which must show, and waits until it ended. A
        row whose bar is missing still ends its purchase, so that the next row starts afresh. */
    void cancelWithTheBar (const std::string& name)
    {
        const auto ended = endings.messages.size();
        const auto barShown = view->getCancelButton().isVisible();
        EXPECT_TRUE (barShown) << name;

        // No current order means the purchase already ended, and waiting for a new message would
        // only time out.
        if (orders->getOrder() == nullptr)
            return;

        // A missing bar fails the check above, but the view still cancels, so the next row starts
        // with no open order.
        if (barShown)
            click (view->getCancelButton());
        else
            view->cancelOrder();

        ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << name;
        EXPECT_EQ (endings.messages[(int) ended], OrderView::cancelledText) << name;
    }

    // New for each test, like every fixture member: the log starts empty and cardPages numbers the
    // card paths from 1.
    zentrova::test::LogCapture log;
    zentrova::test::FakeServer foreign { "127.0.0.2" };
    zentrova::test::PageGate gate;
    int cardPages = 0;
};

TEST_F (CheckoutForgeryTest, ResultPagesFromForeignPagesOrFramesNeitherEndNorCancelThePurchase)
{
    const auto forged = forgedResult();
    // /main sends its main frame to the forged result, /top does it from inside a frame through
    // top.location, and /form posts there.
    foreign.on ("GET", "/main", html (thenTheStoreFinishes() + "<script>location.href = '" + forged + "';</script>"));
    foreign.on ("GET", "/top", html ("<script>top.location = '" + forged + "';</script>"));
    foreign.on ("GET", "/form", html (thenTheStoreFinishes() + "<form method=\"post\" action=\"" + forged + "\"><input name=\"a\" value=\"b\"></form>"
                                      "<script>document.forms[0].submit();</script>"));
    // A store address that answers a form post or a link with a result: the pay form's own.
    server.on ("POST", "/card/pay", FakeReply::redirect (forged, 303));
    server.on ("GET", "/card/return", FakeReply::redirect (forged, 302));
    foreign.on ("GET", "/pay", html (thenTheStoreFinishes() + "<form method=\"post\" action=\"" + server.url() + "/card/pay\"><input name=\"card\" value=\"4242\">"
                                     "</form><script>document.forms[0].submit();</script>"));
    foreign.on ("GET", "/return", html (thenTheStoreFinishes() + "<a href=\"" + server.url() + "/card/return\">back</a><script>document.links[0].click();</script>"));
    // These redirects happen at the server, so the browser's next address follows a foreign reply
    // rather than a page's script.
    foreign.on ("GET", "/bounce", FakeReply::redirect (forged, 302));
    foreign.on ("GET", "/bounce-through-store", FakeReply::redirect (server.url() + "/card/return", 302));
    // A store address that redirects to a foreign one, which redirects on to the result.
    server.on ("GET", "/card/via-foreign", FakeReply::redirect (foreign.url() + "/bounce", 302));
    // The pay form posted while a store page that the foreign page frames navigates there too.
    const std::vector<std::pair<std::string, std::string>> card { { "card", "4242" } };
    // Going by the case names, each race frames a store page inside a foreign page, and both post
    // or link to one store address that answers with the forged result.
    const zentrova::test::FramedRace linkRace (server, "/card/confirm", forged), postRace (server, "/card/submit", forged);
    foreign.on ("GET", "/race-link", html (thenTheStoreFinishes() + linkRace.foreignBody (false, card)));
    foreign.on ("GET", "/race-post", html (thenTheStoreFinishes() + postRace.foreignBody (true, card)));

    // refusedBefore reads the count at the call; refusal (before) gives a check that a later
    // refusal was logged. The two iframe rows wait only for the card page to load.
    const auto refusedBefore = [this] { return logged (refusedText); };
    const auto refusal = [this] (int before) { return [this, before] { return logged (refusedText) > before; }; };
    const auto cardPageLoaded = [this] { return view->getBrowser() != nullptr && view->getBrowser()->getState() == BrowserView::loaded; };
    const auto through = [&] (const std::string& foreignPath) { return "<script>location.href = '" + foreign.url() + foreignPath + "';</script>"; };

    // Each argument is taken when its row starts, so a refusal from an earlier row cannot satisfy
    // a later one.
    purchaseThrough ("foreign main frame", through ("/main"), refusal (refusedBefore()));
    purchaseThrough ("unnamed iframe", "<iframe src=\"" + forged + "\"></iframe>" + thenTheStoreFinishes(), cardPageLoaded);
    purchaseThrough ("named iframe", "<iframe name=\"payment\" src=\"" + forged + "\"></iframe>" + thenTheStoreFinishes(), cardPageLoaded);
    purchaseThrough ("top.location from a cross-origin iframe", "<iframe src=\"" + foreign.url() + "/top\"></iframe>" + thenTheStoreFinishes(), refusal (refusedBefore()));
    purchaseThrough ("form post", through ("/form"), refusal (refusedBefore()));
    purchaseThrough ("foreign auto-post to the store's pay form", through ("/pay"), refusal (refusedBefore()));
    purchaseThrough ("foreign link to a store address that redirects to a result", through ("/return"), refusal (refusedBefore()));
    purchaseThrough ("the store's link to a foreign address that redirects to a result",
                     thenTheStoreFinishes() + "<a href=\"" + foreign.url() + "/bounce\">pay</a><script>document.links[0].click();</script>",
                     refusal (refusedBefore()));
    purchaseThrough ("the store's link to a foreign address that redirects through a store address to a result",
                     thenTheStoreFinishes() + "<a href=\"" + foreign.url() + "/bounce-through-store\">pay</a><script>document.links[0].click();</script>",
                     refusal (refusedBefore()));
    purchaseThrough ("the store's link through a store address to a foreign address that redirects to a result",
                     thenTheStoreFinishes() + "<a href=\"" + server.url() + "/card/via-foreign\">pay</a><script>document.links[0].click();</script>",
                     refusal (refusedBefore()));
    purchaseThrough ("foreign post to the pay form while its framed store page links there", through ("/race-link"), refusal (refusedBefore()));
    purchaseThrough ("foreign post to the pay form while its framed store page posts there", through ("/race-post"), refusal (refusedBefore()));

    // Totals over all rows: no order cancelled, the result never fetched, and each store path
    // reached as often as the rows through it, for example /card/return twice, by the /return row
    // and the /bounce-through-store row.
    EXPECT_EQ (endings.failures.size(), 0) << endings.failures.joinIntoString ("\n");
    EXPECT_EQ (countRequests ("POST", orderPath), 0u) << "no order was cancelled";
    EXPECT_EQ (countRequests ("GET", "/inapp/payment"), 0u) << "a result page is never fetched";
    EXPECT_EQ (countRequests ("POST", "/inapp/payment"), 0u) << "a result page is never fetched";
    EXPECT_EQ (countRequests ("POST", "/card/pay"), 1u) << "the foreign form post was exercised";
    EXPECT_EQ (countRequests ("GET", "/card/return"), 2u) << "the foreign links were exercised";
    EXPECT_EQ (countRequests ("GET", "/card/via-foreign"), 1u) << "the chain through a foreign address was exercised";
    EXPECT_EQ (countRequests ("GET", "/card/confirm"), 1u) << "the framed page's link was exercised";
    EXPECT_EQ (countRequests ("POST", "/card/confirm"), 1u) << "the foreign post beside the framed link was exercised";
    EXPECT_EQ (countRequests ("POST", "/card/submit"), 2u) << "the foreign post and the framed page's post were exercised";
}

/** The addresses of the pages that the browser showed and that finished loading, both in order,
    and how often it left the flow open. */
class PageReports : public BrowserView::Listener
{
public:
    // shown takes addresses as they show and urls as they finish; events keeps both, in order, for
    // finishedAfterShown.
    void pageShown (const juce::String& url) override
    {
        shown.add (url);
        events.add ("shown " + url);
    }

    void pageFinished (const juce::String& url) override
    {
        urls.add (url);
        events.add ("finished " + url);
    }

    // Counts each time the view reports that it left the flow open.
    void flowLeftOpen() override { ++leftOpen; }

    /** Whether the page finished after the other one was shown. */
    bool finishedAfterShown (const juce::String& page, const juce::String& shownBefore) const
    {
        // Looks for the finish only from the first show onwards, so a finish reported before that
        // show does not count; false when that page never showed.
        const auto at = events.indexOf ("shown " + shownBefore);
        return at >= 0 && events.indexOf ("finished " + page, false, at) >= 0;
    }

    juce::StringArray shown, urls, events;
    int leftOpen = 0;
};

TEST_F (CheckoutForgeryTest, LoadsThatAForeignPageMadeFailWithoutEndingThePurchaseUnderTheCancelBar)
{
    // Failures whose text the foreign page chose: a host name, a closed port, https to a plain port,
    // and a closed port that a store address redirects to.
    const auto closedStorePort = "http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort()) + "/card";
    server.on ("GET", "/card/to-closed", FakeReply::redirect (closedStorePort, 302));

    struct Failure
    {
        std::string sentTo, address;
    };

    // address is what the browser reports as finished; when empty, it is the address the page sent
    // to.
    const Failure failing[] = {
        { "http://payment-blocked.call-support-at-1-555-0100.invalid/card", "http://payment-blocked.call-support-at-1-555-0100.invalid/card" },
        { "http://127.0.0.2:" + std::to_string (zentrova::test::unusedLoopbackPort()) + "/card", "" },
        { "https://127.0.0.2:" + std::to_string (foreign.port()) + "/card", "" },
        { server.url() + "/card/to-closed", closedStorePort },
    };

    for (const auto& failure : failing)
    {
        // Both operands are named lvalues of one type, so the reference binds to one of them, not
        // to a temporary.
        const auto& address = failure.address.empty() ? failure.sentTo : failure.address;
        const auto index = std::to_string (&failure - failing);
        // The card page leads to a foreign page, which sends the browser to the failing address,
        // so the failed load is made from the foreign page.
        foreign.on ("GET", "/fail-" + index, html ("<script>location.href = '" + failure.sentTo + "';</script>"));
        server.on ("GET", "/card-fail-" + index, html ("<script>location.href = '" + foreign.url() + "/fail-" + index + "';</script>"));
        const auto ended = endings.messages.size();
        startPurchase ("/card-fail-" + index);
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << address;
        // Added once the browser exists; reports made before this are not seen.
        PageReports finished;
        view->getBrowser()->addListener (&finished);

        // The engine's error page for the failed address follows the report of the failure.
        ASSERT_TRUE (waitUntil ([&] { return finished.urls.contains (address) || endings.messages.size() > ended || endings.failures.size() > 0; }, webWaitMs)) << address;
        view->getBrowser()->removeListener (&finished);
        EXPECT_EQ (endings.messages.size(), ended) << address << ": the failure ended the purchase";
        EXPECT_EQ (endings.failures.size(), 0) << address << ": " << endings.failures.joinIntoString ("\n");
        EXPECT_EQ (view->getErrorPanel(), nullptr) << address;
        // The view must report that it left the flow open for the failed load.
        EXPECT_GT (finished.leftOpen, 0) << address;
        cancelWithTheBar (address);
    }

    // One log line for each row's failed load made from a foreign page: four.
    EXPECT_EQ (logged ("Failed load made from"), 4);
}

TEST_F (CheckoutForgeryTest, AForeignPageWhoseAddressIsTooLongToReportStillShowsTheCancelBar)
{
    // While it loads, the page grows its own address past what a report can carry.
    foreign.on ("GET", "/long", html ("<script>history.replaceState (null, '', '/long?' + 'a'.repeat (2000000));</script>"));
    server.on ("GET", "/card-long", html ("<script>location.href = '" + foreign.url() + "/long';</script>"));
    startPurchase ("/card-long");
    // The bar must show even though the page's address is too long to report.
    ASSERT_TRUE (waitUntil ([&] { return view->getCancelButton().isVisible(); }, webWaitMs));
    EXPECT_TRUE (view->showsForeignPage());

    click (view->getCancelButton());
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }, webWaitMs));
    EXPECT_EQ (endings.messages[0], OrderView::cancelledText);
}

TEST_F (CheckoutForgeryTest, WhatCannotEndThePurchaseShowsTheCancelBar)
{
    // A foreign look-alike of the card page whose picture never arrives: it never finishes loading.
    auto stalled = FakeReply::text (std::string (64, 'x'), "image/png");
    // With stallAfter at 0 the reply is expected to stall, so the look-alike never finishes
    // loading until releaseStalls.
    stalled.stallAfter = 0;
    foreign.on ("GET", "/never.png", stalled);
    foreign.on ("GET", "/look-alike", html ("<img src=\"/never.png\">Card details"));

    // The store's pay form answers with two redirects to a result, which counts only for a request
    // that a page of the store made: not one a foreign page made, nor one whose page withheld its
    // address, so that nothing tells who made it.
    server.on ("POST", "/card/pay-twice", FakeReply::redirect (server.url() + "/card/paid", 303));
    server.on ("GET", "/card/paid", FakeReply::redirect (server.url() + "/inapp/payment?jc=1", 302));
    const std::string payTwice = "<form method=\"post\" action=\"" + server.url() + "/card/pay-twice\"><input name=\"card\" value=\"4242\"></form>"
                                 "<script>document.forms[0].submit();</script>";
    foreign.on ("GET", "/pay-twice", html (payTwice));
    auto unsaid = html (payTwice);
    // The no-referrer policy makes the store page's requests carry no referrer.
    unsaid.headers.push_back ({ "Referrer-Policy", "no-referrer" });

    // A payment provider sends the view back to the store's web site while nothing listens there:
    // the engine's error page carries the store's address.
    const auto storeDown = "http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort());
    // The store's web site address is read from the environment and reloaded, pointing at a closed
    // port.
    setenv ("ZENTROVA_WEB_URL", storeDown.c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    foreign.on ("GET", "/provider", html ("<script>location.href = '" + storeDown + "/return';</script>"));

    const auto through = [&] (const std::string& foreignPath) { return html ("<script>location.href = '" + foreign.url() + foreignPath + "';</script>"); };

    enum Arrival { barShown, resultRefused, errorPageShown };

    struct Case
    {
        const char* name;
        FakeReply cardPage;
        Arrival arrival;
    };

    const Case cases[] = {
        { "a foreign page that never finishes loading", through ("/look-alike"), barShown },
        { "a foreign page starting the store's redirects to a result", through ("/pay-twice"), resultRefused },
        { "a store page that withholds its address starting them", unsaid, resultRefused },
        { "a failed load of the store's web site that a provider page made", through ("/provider"), errorPageShown },
    };

    for (const auto& c : cases)
    {
        const auto path = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", path, c.cardPage);
        const auto ended = endings.messages.size();
        const auto refusedBefore = logged (refusedText), leftBefore = logged ("Failed load made from");
        PageReports finished;
        // Each case waits on its own sign: the bar, a new refusal, or a new failed-load log line
        // together with the error page at the store's return address having finished.
        const auto arrived = [&]
        {
            switch (c.arrival)
            {
                case barShown:       return view->getCancelButton().isVisible();
                case resultRefused:  return logged (refusedText) > refusedBefore;
                case errorPageShown: return logged ("Failed load made from") > leftBefore && finished.urls.contains (storeDown + "/return");
            }

            // Reached only for a value outside the enum; it keeps every path returning.
            return false;
        };

        startPurchase (path);
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << c.name;
        view->getBrowser()->addListener (&finished);
        ASSERT_TRUE (waitUntil ([&] { return arrived() || endings.messages.size() > ended || endings.failures.size() > 0; }, webWaitMs)) << c.name;
        view->getBrowser()->removeListener (&finished);
        EXPECT_EQ (endings.messages.size(), ended) << c.name << ": the purchase ended";
        EXPECT_EQ (endings.failures.size(), 0) << c.name << ": " << endings.failures.joinIntoString ("\n");
        // In every case the purchase must stay open under a visible bar.
        ASSERT_TRUE (view->getCancelButton().isVisible()) << c.name;

        click (view->getCancelButton());
        ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << c.name;
        EXPECT_EQ (endings.messages[(int) ended], OrderView::cancelledText) << c.name;
    }

    EXPECT_EQ (countRequests ("GET", "/inapp/payment"), 0u) << "a result page is never fetched";
    // Lets the stalled image reply end.
    foreign.releaseStalls();
}

TEST_F (CheckoutForgeryTest, StorePagesThatAForeignPageLedToKeepTheCancelBar)
{
    // Store addresses that lead nowhere: none may hide the bar, as a foreign page sent the view there.
    auto brokenOff = FakeReply::text (std::string (4096, 'x'), "text/html");
    // stopAfter is 1024 of the 4096 bytes.
    brokenOff.stopAfter = 1024;
    // answers[i] serves paths[i]: an HTML page, image bytes, a 404, JSON and the cut-off page.
    const zentrova::test::FakeServer::Handler answers[] = {
        [] (const auto&) { return html ("Result"); },
        [] (const auto&) { return FakeReply::text (std::string ("\x89PNG\r\n\x1a\n", 8), "image/png"); },
        [] (const auto&) { return FakeReply::text ("Not found", "text/plain", 404); },
        [] (const auto&) { return FakeReply::json (R"({"status": "ok"})"); },
        [brokenOff] (const auto&) { return brokenOff; },
    };
    const std::string paths[] = { "/inapp/result", "/media/picture.png", "/missing", "/v1/status.json", "/card/broken" };

    for (size_t i = 0; i < std::size (paths); ++i)
    {
        const auto name = paths[i];
        server.on ("GET", paths[i], answers[i]);
        foreign.on ("GET", "/lead" + paths[i], html ("<script>location.href = '" + server.url() + paths[i] + "';</script>"));
        const auto card = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", card, html ("<script>location.href = '" + foreign.url() + "/lead" + paths[i] + "';</script>"));
        const auto ended = endings.messages.size();
        startPurchase (card);
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << name;
        PageReports reports;
        view->getBrowser()->addListener (&reports);
        const auto target = juce::String (server.url() + paths[i]);
        // Waits until the store page shows, the flow was left open, or the purchase ended,
        // whichever comes first.
        ASSERT_TRUE (waitUntil ([&] { return reports.shown.contains (target) || reports.leftOpen > 0 || endings.messages.size() > ended; }, webWaitMs)) << name;
        view->getBrowser()->removeListener (&reports);
        EXPECT_EQ (endings.messages.size(), ended) << name << ": the purchase ended";
        EXPECT_EQ (endings.failures.size(), 0) << name << ": " << endings.failures.joinIntoString ("\n");
        cancelWithTheBar (name);
    }

    // The provider's own return to a store page that goes on to the result still ends the purchase.
    foreign.on ("GET", "/provider-return", html ("<script>location.href = '" + server.url() + "/card-finish';</script>"));
    server.on ("GET", "/card-provider", html ("<script>location.href = '" + foreign.url() + "/provider-return';</script>"));
    const auto ended = endings.messages.size();
    startPurchase ("/card-provider");
    // Coming back through a provider page to /card-finish completes the purchase with an empty
    // message.
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs));
    EXPECT_EQ (endings.messages[(int) ended], "");
}

TEST_F (CheckoutForgeryTest, AForeignPageThatWithholdsItsReferrerNeverMakesTheViewsOwnLoad)
{
    // The card page's own address, posted to or linked from a foreign page that sends no referrer:
    // the store answers a post there with a result of the foreign page's choosing, and shows the card
    // page again, which goes nowhere, on a second visit.
    server.on ("POST", "/card-own", FakeReply::redirect (forgedResult(), 303));
    // Shared with the handler so that it lives as long as the server keeps the handler; the first
    // GET sends the browser away, and later ones show the card page.
    const auto visits = std::make_shared<std::atomic<int>> (0);
    server.on ("GET", "/card-own", [visits, away = "<script>location.href = '" + foreign.url() + "/no-referrer';</script>"] (const auto&)
    {
        return html (++*visits == 1 ? away : std::string ("Card details"));
    });
    const auto own = server.url() + "/card-own";
    const auto noReferrer = [&] (const std::string& body) { return html ("<meta name=\"referrer\" content=\"no-referrer\">" + body); };

    struct Case
    {
        const char* name;
        FakeReply foreignPage;
    };

    const Case cases[] = {
        { "a post", noReferrer ("<form method=\"post\" action=\"" + own + "\"><input name=\"card\" value=\"attacker\"></form><script>document.forms[0].submit();</script>") },
        { "a link", html ("<a rel=\"noreferrer\" href=\"" + own + "\">back</a><script>document.links[0].click();</script>") },
    };

    // Each case resets the counter, so the card page's first GET sends the browser away again.
    for (const auto& c : cases)
    {
        *visits = 0;
        foreign.on ("GET", "/no-referrer", c.foreignPage);
        const auto ended = endings.messages.size();
        const auto refusedBefore = logged (refusedText);
        startPurchase ("/card-own");
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << c.name;
        PageReports reports;
        view->getBrowser()->addListener (&reports);
        // The card page finished again after the foreign page showed: the foreign page led the
        // browser back.
        const auto shownAgain = [&] { return reports.finishedAfterShown (own, foreign.url() + "/no-referrer"); };
        ASSERT_TRUE (waitUntil ([&] { return logged (refusedText) > refusedBefore || shownAgain() || endings.messages.size() > ended || view->getErrorPanel() != nullptr; }, webWaitMs)) << c.name;
        view->getBrowser()->removeListener (&reports);
        EXPECT_EQ (endings.messages.size(), ended) << c.name << ": the purchase ended";
        // gtest builds the streamed message only when the check fails, that is when a panel
        // exists, so getMessage is never called on null.
        EXPECT_EQ (view->getErrorPanel(), nullptr) << c.name << ": " << view->getErrorPanel()->getMessage();
        cancelWithTheBar (c.name);
    }

    EXPECT_EQ (countRequests ("POST", "/card-own"), 1u) << "the post was exercised";
}

TEST_F (CheckoutForgeryTest, OnlyTheFirstLoadOfTheCardPagesAddressIsTheViewsOwn)
{
    // A single-use card address: once the card page was shown, the store answers there with an
    // expired link, or with a redirect to an error result. A foreign page sends the view back there
    // withholding its referrer, by script or by a refresh: a GET that no link or form started, as
    // the view's own load is.
    enum SentBack { byScript, byRefresh };

    struct Case
    {
        const char* name;
        SentBack sentBack;
        FakeReply laterAnswer;
        bool resultHeld;
    };

    const Case cases[] = {
        { "a script, to an expired link", byScript, html ("This payment link has expired."), false },
        { "a refresh, to an expired link", byRefresh, html ("This payment link has expired."), false },
        { "a script, to an error result", byScript, FakeReply::redirect (forgedResult(), 302), true },
        { "a refresh, to an error result", byRefresh, FakeReply::redirect (forgedResult(), 302), true },
    };

    for (const auto& c : cases)
    {
        const auto card = "/card-" + juce::String (++cardPages).toStdString();
        const auto own = server.url() + card, back = foreign.url() + "/back" + card;
        const auto visits = std::make_shared<std::atomic<int>> (0);
        // The first GET sends the browser to the foreign page; every later one gets the case's
        // later answer.
        server.on ("GET", card, [visits, first = html ("<script>location.href = '" + back + "';</script>"), later = c.laterAnswer] (const auto&)
        {
            return ++*visits == 1 ? first : later;
        });
        // The foreign page sends the browser back by script or by a meta refresh, with no referrer
        // in either case.
        const auto sendBack = c.sentBack == byScript ? "<script>location.href = '" + own + "';</script>"
                                                     : "<meta http-equiv=\"refresh\" content=\"0;url=" + own + "\">";
        foreign.on ("GET", "/back" + card, html ("<meta name=\"referrer\" content=\"no-referrer\">" + sendBack));

        const auto ended = endings.messages.size();
        const auto refusedBefore = logged (refusedText);
        startPurchase (card);
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << c.name;
        PageReports reports;
        view->getBrowser()->addListener (&reports);
        // For a redirect to a result, arrival is a refusal; for the expired-link page, it is the
        // card address finishing after the foreign page showed.
        const auto arrived = [&] { return c.resultHeld ? logged (refusedText) > refusedBefore : reports.finishedAfterShown (own, back); };
        ASSERT_TRUE (waitUntil ([&] { return arrived() || endings.messages.size() > ended || view->getErrorPanel() != nullptr; }, webWaitMs)) << c.name;
        view->getBrowser()->removeListener (&reports);
        EXPECT_EQ (endings.messages.size(), ended) << c.name << ": the purchase ended";
        EXPECT_EQ (view->getErrorPanel(), nullptr) << c.name << ": " << view->getErrorPanel()->getMessage();
        // Exactly two visits: the view's own load and the one the foreign page sent back.
        EXPECT_EQ (*visits, 2) << c.name << ": the store answered the card page's address twice";
        cancelWithTheBar (c.name);
    }

    EXPECT_EQ (countRequests ("GET", "/inapp/payment"), 0u) << "a result page is never fetched";
}

TEST_F (CheckoutForgeryTest, StorePagesThatLeadNowhereOrThatAForeignRedirectLedToShowTheCancelBar)
{
    // The card page's own address answered with an error page, as a proxy in front of the store
    // gives one, or a plain Not Found; and a store page that the card page reached through a
    // foreign server's redirect.
    foreign.on ("GET", "/bounce-to-store", FakeReply::redirect (server.url() + "/card/landing", 302));
    server.on ("GET", "/card/via-foreign", FakeReply::redirect (foreign.url() + "/bounce-to-store", 302));
    server.on ("GET", "/card/landing", html ("Card details"));

    struct Case
    {
        const char* name;
        FakeReply cardPage;
        std::string shown;   // empty: the card page itself
    };

    const Case cases[] = {
        { "a Bad Gateway page", FakeReply::text ("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html", 502), "" },
        { "a plain-text Not Found", FakeReply::text ("Not found", "text/plain", 404), "" },
        { "a Bad Request page, the first status of an error", FakeReply::text ("<html><body><h1>400 Bad Request</h1></body></html>", "text/html", 400), "" },
        { "a store page through a foreign redirect", html ("<script>location.href = '" + server.url() + "/card/via-foreign';</script>"),
          server.url() + "/card/landing" },
    };

    for (const auto& c : cases)
    {
        const auto card = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", card, c.cardPage);
        // The address awaited: the card page itself, or the landing page that the foreign redirect
        // reaches.
        const auto shown = juce::String (c.shown.empty() ? server.url() + card : c.shown);
        const auto ended = endings.messages.size();
        startPurchase (card);
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << c.name;
        PageReports reports;
        view->getBrowser()->addListener (&reports);
        ASSERT_TRUE (waitUntil ([&] { return reports.urls.contains (shown) || endings.messages.size() > ended || view->getErrorPanel() != nullptr; }, webWaitMs))
            << c.name;
        view->getBrowser()->removeListener (&reports);
        EXPECT_EQ (endings.messages.size(), ended) << c.name << ": the purchase ended";
        EXPECT_EQ (view->getErrorPanel(), nullptr) << c.name << ": " << view->getErrorPanel()->getMessage();
        cancelWithTheBar (c.name);
    }

    // The landing page was reached once, so the foreign redirect really ran.
    EXPECT_EQ (countRequests ("GET", "/card/landing"), 1u) << "the foreign redirect was exercised";
}

TEST_F (CheckoutForgeryTest, AResultAtTheEndOfAChainTooLongToReportLeavesThePurchaseOpenUnderTheCancelBar)
{
    // The card page goes through store addresses so long that the chain of them outgrows a report,
    // the last of which redirects to a result: nothing can tell who made it. The engine's HTTP
    // library takes a redirect's address up to 64 KiB; the engine follows up to 20 redirects.
    constexpr size_t longAddressBytes = 64000;
    // One more long address than a report of maxMessageBytes can carry; if maxMessageBytes were
    // 1,000,000, that gives 15 + 1 = 16 addresses.
    constexpr int chainLength = static_cast<int> (WebViewChannel::maxMessageBytes / longAddressBytes) + 1;
    const auto longAddress = [this] (int index)
    {
        // The fragment makes the address long without reaching the server, and each redirect
        // names its own, as a redirect without one keeps the one before.
        const auto start = server.url() + "/card/long-" + std::to_string (index) + "#";
        // Pads each address to exactly longAddressBytes; start must stay shorter than that.
        return start + std::string (longAddressBytes - start.size(), 'a');
    };

    // Each link redirects to the next long address, and the last one to a jc=1 result.
    for (int i = 0; i < chainLength; ++i)
        server.on ("GET", "/card/long-" + std::to_string (i),
                   FakeReply::redirect (i + 1 < chainLength ? longAddress (i + 1) : server.url() + "/inapp/payment?jc=1", 302));

    const auto ended = endings.messages.size();
    const auto refusedBefore = logged (refusedText);
    server.on ("GET", "/card-chain", html ("<script>location.href = '" + longAddress (0) + "';</script>"));
    startPurchase ("/card-chain");
    ASSERT_TRUE (waitUntil ([&] { return logged (refusedText) > refusedBefore || endings.messages.size() > ended || view->getErrorPanel() != nullptr; }, webWaitMs));
    EXPECT_EQ (endings.messages.size(), ended) << "the purchase ended";
    EXPECT_EQ (view->getErrorPanel(), nullptr);
    // The last link was requested once, so the whole chain was followed.
    EXPECT_EQ (countRequests ("GET", "/card/long-" + std::to_string (chainLength - 1)), 1u) << "the whole chain was followed";
    cancelWithTheBar ("a chain too long to report");
}

TEST_F (CheckoutForgeryTest, TheEnginesEndShowsTheErrorPanelWhateverPageItShowed)
{
    foreign.on ("GET", "/provider", html ("Provider"));

    struct Case
    {
        const char* name;
        std::string cardBody;
        std::string shown;
    };

    const Case cases[] = {
        { "the card page", "Card details", "" },
        { "a foreign page", "<script>location.href = '" + foreign.url() + "/provider';</script>", foreign.url() + "/provider" },
    };

    for (const auto& c : cases)
    {
        const auto card = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", card, html (c.cardBody));
        const auto shown = juce::String (c.shown.empty() ? server.url() + card : c.shown);
        startPurchase (card);
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << c.name;
        PageReports reports;
        view->getBrowser()->addListener (&reports);
        // The page of the case must have finished before its engine is ended.
        ASSERT_TRUE (waitUntil ([&] { return reports.urls.contains (shown); }, webWaitMs)) << c.name;
        view->getBrowser()->removeListener (&reports);

        // Kills the page processes; the error panel must then show the engine's end text.
        ASSERT_GT (zentrova::test::killPageProcessesOf (zentrova::test::helperOf (*view->getBrowser())), 0) << c.name;
        ASSERT_TRUE (waitUntil ([&] { return view->getErrorPanel() != nullptr; }, webWaitMs)) << c.name;
        EXPECT_EQ (view->getErrorPanel()->getMessage(), WebViewHelper::pageProcessEndedText) << c.name;
        const auto ended = endings.messages.size();
        click (view->getErrorPanel()->getCloseButton());
        ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; })) << c.name;
    }
}

TEST_F (CheckoutForgeryTest, WhatAPageAnsweredWithAnErrorMakesNeverEndsThePurchase)
{
    // The card page's own address answered with an error page that goes on to a result of its own
    // making, as a store's or a proxy's error page could, or to a page of the store's web site
    // where nothing listens, whose failure would end the purchase with the engine's text.
    const auto storeDown = "http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort());
    setenv ("ZENTROVA_WEB_URL", storeDown.c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    // The log text counted as the sign that the last case's failed load arrived.
    constexpr const char* failureLeftText = "left to its page";

    struct Case
    {
        const char* name;
        FakeReply cardPage;
        const char* arrivalText;
    };

    const Case cases[] = {
        { "a 500 page whose script goes to a result",
          FakeReply::text ("<html><body><script>location.href = '" + forgedResult() + "';</script></body></html>", "text/html", 500), refusedText },
        { "a 400 page, the first status of an error, whose script goes to a result",
          FakeReply::text ("<html><body><script>location.href = '" + forgedResult() + "';</script></body></html>", "text/html", 400), refusedText },
        { "a 502 page with a refresh to a result",
          FakeReply::text ("<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + forgedResult() + "\"></head><body>Bad Gateway</body></html>",
                           "text/html", 502),
          refusedText },
        { "a 500 page whose script goes to a store page that cannot be reached",
          FakeReply::text ("<html><body><script>location.href = '" + storeDown + "/help';</script></body></html>", "text/html", 500), failureLeftText },
    };

    for (const auto& c : cases)
    {
        const auto card = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", card, c.cardPage);
        const auto ended = endings.messages.size(), failed = endings.failures.size();
        // Counts log matches before the purchase, so only new ones count.
        const auto arrivedBefore = logged (c.arrivalText);
        startPurchase (card);
        ASSERT_TRUE (waitUntil ([&] { return logged (c.arrivalText) > arrivedBefore || endings.messages.size() > ended || endings.failures.size() > failed; }, webWaitMs))
            << c.name;
        EXPECT_EQ (endings.failures.size(), failed) << c.name << ": " << endings.failures.joinIntoString ("\n");
        // No shown top-level window besides the test window.
        EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << c.name << ": a window of the engine's own shows";
        cancelWithTheBar (c.name);
    }

    EXPECT_EQ (countRequests ("GET", "/inapp/payment"), 0u) << "a result page is never fetched";
}

TEST_F (CheckoutForgeryTest, EveryLoadThatShowsNoPageInTimeShowsTheCancelBar)
{
    // Loads that the card page, or a frame of the payment provider inside it, starts and that are
    // never answered: the page that counts stays on the screen, and nothing else ever shows.
    struct Case
    {
        const char* name;
        std::string cardBody;
        const char* heldMethod;
        std::string heldPath;
        zentrova::test::FakeServer* heldBy;
        bool clickThePage;
    };

    // A colour that nothing of the program draws: where the screen shows it, the frame shows.
    const juce::Colour frameColour (0xff2e8b57);
    // The frame fills the page with that colour, and a click on it sends the top page to a silent
    // provider address.
    foreign.on ("GET", "/provider-frame", html ("<div style=\"position:fixed;inset:0;background:#" + frameColour.toDisplayString (false).toStdString()
                                                  + "\" onclick=\"top.location.href = '" + foreign.url() + "/provider-silent';\">Confirm with your bank</div>"));
    const Case cases[] = {
        { "Pay posts to a payment provider that never answers",
          "<form method=\"post\" action=\"" + foreign.url() + "/provider-pay\"><input name=\"card\" value=\"4242\"></form>"
          "<script>document.forms[0].submit();</script>",
          "POST", "/provider-pay", &foreign, false },
        { "the card page's script goes to a store address that never answers",
          "<script>location.href = '" + server.url() + "/card/confirm';</script>", "GET", "/card/confirm", &server, false },
        { "the provider's frame sends the page to its own silent address on a click",
          "<iframe src=\"" + foreign.url() + "/provider-frame\" style=\"position:fixed;inset:0;width:100%;height:100%;border:0\"></iframe>",
          "GET", "/provider-silent", &foreign, true },
    };

    for (const auto& c : cases)
    {
        zentrova::test::ReplyGate held;
        // Answered at last with a page of the store, which ends the wait for the way out by itself.
        c.heldBy->on (c.heldMethod, c.heldPath, held.hold (FakeReply::redirect (server.url() + "/card", 303)));
        const auto card = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", card, html (c.cardBody));
        startPurchase (card);

        // The frame must be on the screen before the real click, which has to land on it.
        if (c.clickThePage)
        {
            ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr && view->getBrowser()->getState() == BrowserView::loaded; }, webWaitMs)) << c.name;
            ASSERT_TRUE (waitUntil ([&] { return zentrova::test::screenMostlyShows (view->getBrowser()->getScreenBounds(), frameColour); }, webWaitMs))
                << c.name << ": the provider's frame never showed";
            zentrova::test::screenclick::clickAt (view->getBrowser()->getScreenBounds().getCentre());
        }

        // The held load reached its server, and the bar must show while it is still unanswered.
        ASSERT_TRUE (waitUntil ([&] { return held.arrived && view->getCancelButton().isShowing(); }, webWaitMs)) << c.name << ": no way out";
        EXPECT_FALSE (held.answered) << c.name << ": the way out showed only once the load was answered";
        EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << c.name << ": a window of the engine's own shows";

        // The page that stays on the screen moves below the bar, which a real click then reaches.
        auto& cancel = view->getCancelButton();
        // The bar's area in window coordinates, to check that no native window inside the window
        // covers it.
        const auto bar = window.getLocalArea (&cancel, cancel.getLocalBounds());
        const auto ended = endings.messages.size();
        ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::shownWindowsInside (window).empty() && ! zentrova::test::coversAny (window, bar); }))
            << c.name << ": the page covers the Cancel bar: " << zentrova::test::boundsText (zentrova::test::shownWindowsInside (window));
        zentrova::test::screenclick::clickAt (cancel.getScreenBounds().getCentre());
        ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << c.name << ": the click did not reach the Cancel bar";
        EXPECT_EQ (endings.messages[(int) ended], OrderView::cancelledText) << c.name;
        // The held load is let go only after the purchase ended.
        held.open();
    }
}

/** Whether the page's engine answered, each time the view said it changed. */
class AnsweringReports : public BrowserView::Listener
{
public:
    explicit AnsweringReports (const BrowserView& shown) : view (shown) {}

    // Records whether the page answers at each change, in order.
    void pageAnsweringChanged() override { answers.push_back (zentrova::test::pageAnswers (view)); }

    /** Whether a report from this index on said that the page stopped answering; and whether the
        page answers again since. */
    bool stoppedSince (size_t index) const { return std::find (answers.begin() + (long) index, answers.end(), false) != answers.end(); }
    // stoppedSince looks for any false report from the index on; this also needs the last report
    // true, and reads it only after stoppedSince found a report, so never from an empty vector.
    // For example {true, false, true} from 0 gives both.
    bool answersAgainSince (size_t index) const { return stoppedSince (index) && answers.back(); }

    // A reference: the browser must outlive this listener.
    const BrowserView& view;
    std::vector<bool> answers;
};

TEST_F (CheckoutForgeryTest, ACardPageThatStopsAnsweringShowsTheCancelBarWhoseClickEndsItsEngine)
{
    // A frame of the payment provider whose script never returns, once the card page has shown: the
    // engine's process that shows the page takes no click any more, the card page's own included.
    foreign.on ("GET", "/provider-frame", html (gate.then ("while (true) {}")));
    const auto card = "/card-" + juce::String (++cardPages).toStdString();
    server.on ("GET", card, html ("Card details<iframe src=\"" + foreign.url() + "/provider-frame\"></iframe>"));
    startPurchase (card);
    ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr && view->getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    EXPECT_FALSE (view->getCancelButton().isVisible()) << "the card page belongs to the purchase";
    // The process ids are taken while the page runs, so they can be checked after it stops.
    const auto helper = zentrova::test::helperOf (*view->getBrowser());
    const auto engine = zentrova::test::engineProcessesOf (helper);
    const auto pages = zentrova::test::pageProcessesAmong (engine);
    ASSERT_FALSE (pages.empty()) << "no engine process shows the page";

    // Opening the gate starts the frame's endless script, which stops the page process from
    // answering.
    gate.open();
    auto& cancel = view->getCancelButton();
    // Within the usual wait: the engine by itself noticed only after a hundred seconds.
    ASSERT_TRUE (waitUntil ([&] { return cancel.isShowing(); })) << "no way out of a page that takes no click";
    EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << "a window of the engine's own shows";

    // The page that stays on the screen moves below the bar, which a real click then reaches.
    const auto bar = window.getLocalArea (&cancel, cancel.getLocalBounds());
    ASSERT_TRUE (waitUntil ([&] { return ! zentrova::test::shownWindowsInside (window).empty() && ! zentrova::test::coversAny (window, bar); }))
        << "the page covers the Cancel bar: " << zentrova::test::boundsText (zentrova::test::shownWindowsInside (window));
    zentrova::test::screenclick::clickAt (cancel.getScreenBounds().getCentre());
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }, webWaitMs)) << "the click did not reach the Cancel bar";
    EXPECT_EQ (endings.messages[0], OrderView::cancelledText);
    // Once the purchase is cancelled, the page must leave the screen as well.
    EXPECT_TRUE (waitUntil ([&] { return zentrova::test::shownWindowsInside (window).empty(); })) << "the page stays on the screen";

    // The helper ends the page's engine before it ends itself; its network process ends by itself.
    ASSERT_TRUE (waitUntil ([&] { return zentrova::test::processHasEnded (helper); }, webWaitMs)) << "the helper still runs";
    // The page processes must already be gone when the helper has ended; the other engine
    // processes get a wait of their own.
    EXPECT_TRUE (zentrova::test::stillRunning (pages).isEmpty()) << "the page's engine outlived its helper: " << zentrova::test::stillRunning (pages);
    EXPECT_TRUE (waitUntil ([&] { return zentrova::test::stillRunning (engine).isEmpty(); }, webWaitMs)) << zentrova::test::stillRunning (engine);
}

TEST_F (CheckoutForgeryTest, APageThatAnswersAgainHidesTheCancelBarOnlyWhenItBelongsToThePurchase)
{
    // The page's process is busy for a while, as a long script keeps it, then answers again.
    foreign.on ("GET", "/provider-busy", html ("Provider" + gate.then (zentrova::test::PageGate::busyWhileOpen())));

    struct Case
    {
        const char* name;
        std::string cardBody;
        bool barAfterwards;
    };

    const Case cases[] = {
        { "the card page", "Card details" + gate.then (zentrova::test::PageGate::busyWhileOpen()), false },
        { "a foreign page", "<script>location.href = '" + foreign.url() + "/provider-busy';</script>", true },
    };

    for (const auto& c : cases)
    {
        gate.shut();
        const auto card = "/card-" + juce::String (++cardPages).toStdString();
        server.on ("GET", card, html (c.cardBody));
        const auto ended = endings.messages.size();
        startPurchase (card);
        // Waits until the page loaded and the bar already matches the case's expected end: hidden
        // over the card page, shown over the foreign one.
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr && view->getBrowser()->getState() == BrowserView::loaded
                                             && view->getCancelButton().isVisible() == c.barAfterwards; }, webWaitMs)) << c.name;
        AnsweringReports reports (*view->getBrowser());
        view->getBrowser()->addListener (&reports);

        // The index of the first report made after the gate opens.
        const auto busy = reports.answers.size();
        gate.open();
        ASSERT_TRUE (waitUntil ([&] { return reports.stoppedSince (busy) && view->getCancelButton().isShowing(); })) << c.name << ": no way out";
        // Shutting the gate again lets the busy page answer.
        gate.shut();
        ASSERT_TRUE (waitUntil ([&] { return reports.answersAgainSince (busy); })) << c.name << ": the page never answered again";
        view->getBrowser()->removeListener (&reports);
        EXPECT_EQ (view->getCancelButton().isVisible(), c.barAfterwards) << c.name;
        EXPECT_TRUE (zentrova::test::shownTopLevelWindowsBesides (window).empty()) << c.name << ": a window of the engine's own shows";

        // With no bar, the view cancels directly, so each case still ends its purchase.
        if (view->getCancelButton().isVisible())
            click (view->getCancelButton());
        else
            view->cancelOrder();

        ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << c.name;
        EXPECT_EQ (endings.messages[(int) ended], OrderView::cancelledText) << c.name;
    }
}

TEST_F (CheckoutTest, LinksFromThePageGoToTheUsersBrowser)
{
    // Only the https link must reach the user's browser.
    view->linkOpened ("https://pay.example/terms");
    view->linkOpened ("javascript:alert(1)");
    EXPECT_EQ (browser.opened, juce::StringArray ({ "https://pay.example/terms" }));
}

TEST_F (CheckoutTest, ACryptoOrderAwaitingPaymentEndsWithoutAMessage)
{
    // A bitcoin order in pending_payment ends at once with an empty message and no browser.
    startPurchase (FakeReply::json (orderJson ("pending_payment", "bitcoin")));
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }));
    EXPECT_EQ (endings.messages[0], "");
    EXPECT_FALSE (view->isVisible());
    EXPECT_EQ (view->getBrowser(), nullptr) << "the pending order's overlay opened no web view";
}

TEST_F (CheckoutForgeryTest, EngineDialogsShowNothingAndTheWayOutTakesARealClick)
{
    using zentrova::test::EngineDialogPages;
    EngineDialogPages pages (foreign);
    const auto cases = EngineDialogPages::cases();
    const auto cancelled = server.url() + "/inapp/payment?je=user_cancelled";

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto path = "/card-dialog-" + std::to_string (i);
        // Each dialog case gets its own card page, which carries the cancelled result address.
        server.on ("GET", path, FakeReply::text (pages.flowPage (i, cancelled), "text/html"));
        const auto ended = endings.messages.size();
        startPurchase (path);
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr; }, webWaitMs)) << c.name;
        // The card page's own Cancel ends the purchase; a foreign page shows the Cancel bar.
        ASSERT_EQ (pages.leaveThroughTheWayOut (i, window, *view->getBrowser(), view->getCancelButton()), "") << c.name;
        // On failure, the message names what the dialog answered, or (none).
        ASSERT_TRUE (pages.waitWatching (window, [&] { return endings.messages.size() > ended; })) << c.name << ", which answered " << pages.answerOf (i).value_or ("(none)");
        EXPECT_EQ (endings.messages[(int) ended], OrderView::cancelledText) << c.name;
        // The dialog's answer must match the case's expected one.
        EXPECT_EQ (pages.answerOf (i).value_or ("(none)"), c.answer) << c.name;
        EXPECT_FALSE (pages.sawEngineWindow()) << c.name << ": " << pages.engineWindowsSeen();
    }
}

TEST_F (CheckoutCardPageTest, ACardPageHeldByTheServerShowsNoEmptyWindowOverTheCardUntilItArrives)
{
    // A colour that nothing of the program draws: where the screen shows it, the page shows.
    const juce::Colour pageColour (0xff1e90ff);
    // Holds the card page so the test can look at the screen before it arrives.
    zentrova::test::ReplyGate gate;
    server.on ("GET", "/card-held", gate.hold (FakeReply::text ("<html><body style=\"margin: 0; background: #" + pageColour.toDisplayString (false).toStdString()
                                                                + "\">Card details</body></html>", "text/html")));
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    startPurchase ("/card-held");

    // The helper sends its window before it asks for the page: by the time the Cancel bar shows,
    // the window would have been put on the screen.
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived && view->getCancelButton().isShowing(); }, webWaitMs));
    // Runs pending messages first, so a window the helper already sent would be on the screen by
    // now.
    zentrova::test::pumpMessages();
    const auto covering = zentrova::test::shownWindowsInside (window);
    EXPECT_TRUE (covering.empty()) << "an empty window covers the card: " << zentrova::test::boundsText (covering) << " over the card at "
                                   << view->getBrowser()->getBounds().toString();

    // Once the page is let through, its colour must fill most of the browser's area, and a native
    // window must now show inside.
    gate.open();
    EXPECT_TRUE (waitUntil ([&] { return zentrova::test::screenMostlyShows (view->getBrowser()->getScreenBounds(), pageColour); }, webWaitMs))
        << "the page never showed";
    EXPECT_FALSE (zentrova::test::shownWindowsInside (window).empty());

    const auto ended = endings.messages.size();
    // Cancels directly to end the purchase before the fixture tears down.
    view->cancelOrder();
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs));
}

TEST_F (CheckoutCardPageTest, EveryEndOfThePurchaseEndsItsPage)
{
    zentrova::test::FakeServer foreign ("127.0.0.2");
    foreign.on ("GET", "/provider", FakeReply::text ("<html><body>Provider</body></html>", "text/html"));
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));

    struct Case
    {
        const char* name;
        std::string cardPage;
        bool cancelBar;   // false: the page's failure behind the error panel
    };

    const Case cases[] = {
        { "the page's failure", resultPage ("je=card_declined"), false },
        { "the Cancel bar", "<html><body><script>location.href = '" + foreign.url() + "/provider';</script></body></html>", true },
    };

    for (const auto& c : cases)
    {
        const auto card = "/card-ends-page-" + std::to_string (&c - cases);
        server.on ("GET", card, FakeReply::text (c.cardPage, "text/html"));
        const auto ended = endings.messages.size();
        startPurchase (card);
        // The purchase's own helper: a browser left from an earlier purchase has none.
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr && zentrova::test::helperOf (*view->getBrowser()) > 0; }, webWaitMs)) << c.name;
        // The helper's id, taken while it runs, to check afterwards that it has ended.
        const auto helper = zentrova::test::helperOf (*view->getBrowser());
        const auto pageEnded = [helper] { return zentrova::test::processHasEnded (helper); };

        if (c.cancelBar)
        {
            ASSERT_TRUE (waitUntil ([&] { return view->getCancelButton().isShowing(); }, webWaitMs)) << c.name;
            zentrova::test::screenclick::clickAt (view->getCancelButton().getScreenBounds().getCentre());
            ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << c.name;
            // After the bar's click, the page's helper must end as well.
            EXPECT_TRUE (waitUntil (pageEnded, webWaitMs)) << c.name << ": the page still runs";
        }
        else
        {
            ASSERT_TRUE (waitUntil ([&] { return view->getErrorPanel() != nullptr; }, webWaitMs)) << c.name;
            // The helper must end while the error panel still shows, before Close is clicked.
            EXPECT_TRUE (waitUntil (pageEnded, webWaitMs)) << c.name << ": the page still runs behind the error panel";
            EXPECT_TRUE (view->getErrorPanel()->isShowing()) << c.name;
            click (view->getErrorPanel()->getCloseButton());
            ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() > ended; }, webWaitMs)) << c.name;
        }
    }
}
