#include "catalogue/Plugin.h"
#include "service/AccessToken.h"
#include "tests/support/TestEnvironment.h"
#include "tests/views/AccountTestSupport.h"
#include "views/OrderView.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;

constexpr int webWaitMs = 30000;
constexpr const char* ordersPath = "/v1/user/orders";
constexpr const char* orderPath = "/v1/user/orders/ord_7";
constexpr const char* payPath = "/v1/user/orders/ord_7/pay";

/** Every end of a purchase, with its message. */
class Endings : public OrderManagerListener
{
public:
    void orderClosed (std::shared_ptr<Order>, juce::String message) override { messages.add (message); }
    juce::StringArray messages;
};

class CheckoutTest : public zentrova::test::AccountPagesTest
{
protected:
    static void SetUpTestSuite() { zentrova::test::ignoreXErrors(); }

    void SetUp() override
    {
        AccountPagesTest::SetUp();
        AccessToken::set ("checkout-token");
        orders = std::make_shared<OrderManager>();
        orders->addListener (&endings);
        view = std::make_unique<OrderView> (orders);
        window.setBounds (0, 0, 1000, 700);
        window.addChildComponent (*view);
        view->setBounds (window.getLocalBounds());
        window.addToDesktop (0);
        window.setVisible (true);
        server.on ("POST", ordersPath, FakeReply::json (orderJson ("pending"), 201));
        server.on ("GET", "/card", FakeReply::text ("<html><body>Card details</body></html>", "text/html"));
    }

    void TearDown() override
    {
        view.reset();
        orders->removeListener (&endings);
        orders.reset();
        window.removeFromDesktop();
        AccessToken::set ({});
        AccountPagesTest::TearDown();
    }

    std::string orderJson (const std::string& status, const std::string& method = "credit_card", const std::string& page = "/card") const
    {
        return R"({"id": "ord_7", "status": ")" + status + R"(", "total_amount": "19.99", "payment_method_type": ")" + method
               + R"(", "links": {"update": ")" + server.url() + page + R"("}, "assets": [{"id": "101", "name": "Kaleido Bloom"}]})";
    }

    /** Buys the asset; the pay answer decides what follows. */
    void startPurchase (FakeReply payAnswer)
    {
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
        CheckoutTest::startPurchase (FakeReply::json (orderJson ("pending_payment", "credit_card", page)));
    }

    /** Buys the asset until the card page has loaded in the overlay. */
    void openCardPage()
    {
        startPurchase ("/card");
        ASSERT_TRUE (waitUntil ([&] { return view->getBrowser() != nullptr && view->getBrowser()->getState() == BrowserView::loaded; }, webWaitMs));
    }

    std::string resultPage (const std::string& query) const
    {
        return "<html><body><script>window.location.href = '" + server.url() + "/inapp/payment?" + query + "';</script></body></html>";
    }
};
}

TEST_F (CheckoutTest, AFailedPaymentRequestShowsItsErrorWithoutAWebViewUntilCloseEndsThePurchase)
{
    startPurchase (FakeReply::json (R"({"message": "Payment service unavailable."})", 503));
    ASSERT_TRUE (waitUntil ([&] { return view->getErrorPanel() != nullptr; }));

    EXPECT_TRUE (view->isVisible());
    EXPECT_EQ (view->getBrowser(), nullptr);
    EXPECT_EQ (view->getErrorPanel()->getMessage(), "Payment service unavailable.");
    EXPECT_EQ (view->getErrorPanel()->getBounds(), juce::Rectangle<int> (60, 0, 880, 640));
    shoot (window, "checkout-error");

    click (view->getErrorPanel()->getCloseButton());
    ASSERT_TRUE (waitUntil ([&] { return ! view->isVisible(); }));
    EXPECT_EQ (endings.messages, juce::StringArray ({ "Payment service unavailable." }));
    EXPECT_EQ (view->getErrorPanel(), nullptr);
}

TEST_F (CheckoutTest, AWindowNarrowerThan121GivesTheCardNoWidth)
{
    view->showError ("Declined.");

    for (const auto& [width, cardWidth] : { std::pair { 121, 1 }, { 120, 0 }, { 40, 0 } })
    {
        view->setSize (width, 100);
        EXPECT_EQ (view->getErrorPanel()->getBounds(), juce::Rectangle<int> (60, 0, cardWidth, 40)) << width;
    }

    view->setSize (500, 50);
    EXPECT_EQ (view->getErrorPanel()->getBounds(), juce::Rectangle<int> (60, 0, 380, 0));
}

TEST_F (CheckoutCardPageTest, APendingOrderIsPaidAndTheCardPageOpensOnTheStoreCard)
{
    EXPECT_FALSE (view->isVisible());
    openCardPage();

    EXPECT_TRUE (view->isVisible());
    EXPECT_EQ (countRequests ("POST", payPath), 1u);
    EXPECT_EQ (view->getBrowser()->getUrl().toString (true), juce::String (server.url() + "/card"));
    EXPECT_FALSE (view->showsForeignPage());
    EXPECT_FALSE (view->getCancelButton().isVisible());
    EXPECT_EQ (view->getBrowser()->getBounds(), juce::Rectangle<int> (60, 0, 880, 640));
    shoot (window, "checkout-card-page");

    auto* browserView = view->getBrowser();
    view->showOverlay();
    EXPECT_EQ (view->getBrowser(), browserView) << "a second opening keeps the page";
}

TEST_F (CheckoutCardPageTest, ACompletedPageRefreshesTheOrderWhichEndsThePurchase)
{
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
    server.on ("GET", "/card-cancel", FakeReply::text (resultPage ("je=user_cancelled"), "text/html"));
    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    startPurchase ("/card-cancel");
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }, webWaitMs));
    EXPECT_FALSE (view->isVisible());
    EXPECT_EQ (endings.messages[0], OrderView::cancelledText);

    const auto requests = server.requests();
    const auto update = std::find_if (requests.begin(), requests.end(), [] (const auto& r) { return r.method == "POST" && r.path == orderPath; });
    ASSERT_NE (update, requests.end());
    EXPECT_EQ (update->form, (std::vector<std::pair<std::string, std::string>> { { "status", "cancelled" } }));
}

TEST_F (CheckoutCardPageTest, AFailedPageShowsItsErrorUntilCloseEndsThePurchase)
{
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

    const Case cases[] = {
        { "https://pay.example/3ds", true },
        { "https://zentrova.evil.example/card", true },
        { "https://evilzentrova.test/card", true },
        { "https://zentrova.test.evil.example/card", true },
        { "https://checkout.zentrova.test/card", false },
        { "https://zentrova.test/orders", false },
        { "https://ZENTROVA.test/orders", false },
        { server.url() + "/other", false },
    };

    for (const auto& c : cases)
    {
        view->pageFinished (juce::String (c.url));
        EXPECT_EQ (view->showsForeignPage(), c.foreign) << c.url;
        EXPECT_EQ (view->getCancelButton().isVisible(), c.foreign) << c.url;
    }

    view->pageFinished ("https://pay.example/3ds");
    EXPECT_EQ (view->getBrowser()->getBounds(), juce::Rectangle<int> (0, 50, 1000, 650));
    EXPECT_EQ (view->getCancelButton().getBounds(), juce::Rectangle<int> (910, 10, 80, 30));
    shoot (window, "checkout-foreign-page");

    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    click (view->getCancelButton());
    EXPECT_FALSE (view->isVisible());
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }));
    EXPECT_EQ (endings.messages[0], OrderView::cancelledText);
}

TEST_F (CheckoutTest, LinksFromThePageGoToTheUsersBrowser)
{
    view->linkOpened ("https://pay.example/terms");
    view->linkOpened ("javascript:alert(1)");
    EXPECT_EQ (browser.opened, juce::StringArray ({ "https://pay.example/terms" }));
}

TEST_F (CheckoutTest, ACryptoOrderAwaitingPaymentEndsWithoutAMessage)
{
    startPurchase (FakeReply::json (orderJson ("pending_payment", "bitcoin")));
    ASSERT_TRUE (waitUntil ([&] { return endings.messages.size() == 1; }));
    EXPECT_EQ (endings.messages[0], "");
    EXPECT_FALSE (view->isVisible());
    EXPECT_EQ (view->getBrowser(), nullptr) << "the pending order's overlay opened no web view";
}
