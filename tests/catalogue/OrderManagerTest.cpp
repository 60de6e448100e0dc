/*
 * Tests OrderManager against a local fake HTTP server. Each fixture points the service URL at the
 * server through the environment, sets a bearer token, and registers a recorder that turns every
 * listener callback into a text line. The tests script replies per method and path, drive create,
 * refresh, update, pay and close, and then compare the recorded lines and the captured requests.
 * An order's status appears as its integer value, and an order without an id appears as
 * "placeholder". ReplyGate and stalled replies hold answers in flight, so tests can check that
 * late, replaced or duplicate requests change nothing.
 */
#include "catalogue/OrderManager.h"
#include "catalogue/Plugin.h"
#include "service/AccessToken.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::ReplyGate;
using zentrova::test::waitUntil;

namespace
{
using Form = std::vector<std::pair<std::string, std::string>>;

constexpr const char* ordersPath = "/v1/user/orders";
constexpr const char* orderPath = "/v1/user/orders/ord_7";
constexpr const char* payPath = "/v1/user/orders/ord_7/pay";
constexpr const char* token = "order-test-token";

std::string orderJson (const char* status)
{
    // Every reply uses the same id, ord_7, and the same asset, so only the status differs between
    // answers; pending shows as 0, pending_payment as 1, completed as 2 and cancelled as 3.
    return std::string (R"({"id": "ord_7", "status": ")") + status
           + R"(", "total_amount": "19.99", "assets": [{"id": "101", "name": "Kaleido Bloom"}]})";
}

juce::String describe (const std::shared_ptr<Order>& order)
{
    if (order == nullptr)
        return "none";

    // Gives text such as "ord_7:1" for a pending_payment order; an empty id marks the placeholder
    // that exists before the server answers a create.
    return order->getId().isEmpty() ? juce::String ("placeholder") : order->getId() + ":" + juce::String ((int) order->getStatus());
}

/** Every notification as one line, in order. */
class Recorder final : public OrderManagerListener
{
public:
    void orderStarted() override { events.add ("started"); }
    void orderChanged (std::shared_ptr<Order> order, std::shared_ptr<Order> previous) override
    {
        events.add ("changed " + describe (order) + " from " + describe (previous));
    }
    void orderFailed (std::shared_ptr<Order> order, juce::String message) override
    {
        events.add ("failed " + describe (order) + " " + message);
    }
    void orderClosed (std::shared_ptr<Order> order, juce::String message) override
    {
        events.add ("closed " + describe (order) + " " + message);
    }

    juce::StringArray events;
};

class Orders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This must come before reloadFromEnvironment so that the manager's requests go to the
        // fake server.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        AccessToken::set (token);
        // Added twice, it must still hear each event once.
        manager.addListener (&recorder);
        manager.addListener (&recorder);
    }

    void TearDown() override
    {
        manager.removeListener (&recorder);
        AccessToken::set ({});
    }

    /** Waits until the given number of notifications arrived, and returns the last. */
    juce::String waitForEvent (int count)
    {
        // On timeout the expectation fails, but events[count - 1] is still read; a
        // juce::StringArray returns an empty string for an out-of-range index, so the comparison
        // that follows fails instead of crashing.
        EXPECT_TRUE (waitUntil ([&] { return recorder.events.size() >= count; }));
        return recorder.events[count - 1];
    }

    void openOrder()
    {
        server.on ("POST", ordersPath, FakeReply::json (orderJson ("pending"), 201));
        ASSERT_TRUE (manager.createOrder (asset));
        // Event 1 is "started"; event 2 is the server's pending order replacing the placeholder.
        ASSERT_EQ (waitForEvent (2), "changed ord_7:0 from placeholder");
    }

    /** Makes sure every answer still on its way has been delivered: the server finished sending,
        then one more exchange has gone through the message loop. */
    void settle()
    {
        ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));
        const auto before = recorder.events.size();
        // A fresh pending reply is scripted for the probe refresh. The wait ends on a new event or
        // once the manager is idle, so settle returns whether or not that refresh is actually
        // sent.
        server.on ("GET", orderPath, FakeReply::json (orderJson ("pending")));
        manager.refreshOrder ({});
        waitUntil ([&] { return recorder.events.size() > before || ! manager.isBusy(); });
    }

    FakeServer server;
    OrderManager manager;
    Recorder recorder;
    std::shared_ptr<Plugin> asset = std::make_shared<Plugin> ("101");
};
}

TEST_F (Orders, CreateRefreshUpdatePayAndCloseUseTheirPathsAndBodies)
{
    openOrder();
    EXPECT_EQ (recorder.events[0], "started");

    server.on ("GET", orderPath, FakeReply::json (orderJson ("pending")));
    manager.refreshOrder ({});
    // A refresh that brings no status change still notifies, with both the previous and the new
    // order pending.
    EXPECT_EQ (waitForEvent (3), "changed ord_7:0 from ord_7:0");

    server.on ("POST", payPath, FakeReply::json (orderJson ("pending_payment")));
    manager.payOrder();
    EXPECT_EQ (waitForEvent (4), "changed ord_7:1 from ord_7:0");

    server.on ("POST", orderPath, FakeReply::json (orderJson ("cancelled")));
    juce::NamedValueSet values;
    values.set ("status", "cancelled");
    manager.updateOrder (values);
    // Status 3, cancelled, comes from the update reply, not from the local values.
    EXPECT_EQ (waitForEvent (5), "changed ord_7:3 from ord_7:1");

    const auto last = manager.getOrder();
    manager.closeOrder ({});
    // Closing notifies at once, with the last order and an empty message, which leaves a trailing
    // space.
    EXPECT_EQ (recorder.events[5], "closed ord_7:3 ");
    EXPECT_EQ (recorder.events.size(), 6);
    EXPECT_EQ (manager.getOrder(), nullptr);
    EXPECT_EQ (last->getAssetName(), "Kaleido Bloom");

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 4u);
    EXPECT_EQ (requests[0].method + " " + requests[0].path, "POST /v1/user/orders");
    // A create sends an empty payment_method_type field alongside the asset id.
    EXPECT_EQ (requests[0].form, (Form { { "asset_id", "101" }, { "payment_method_type", "" } }));
    EXPECT_EQ (requests[1].method + " " + requests[1].path, "GET /v1/user/orders/ord_7");
    EXPECT_EQ (requests[1].body, "");
    EXPECT_EQ (requests[2].method + " " + requests[2].path, "POST /v1/user/orders/ord_7/pay");
    EXPECT_TRUE (requests[2].form.empty());
    EXPECT_EQ (requests[3].method + " " + requests[3].path, "POST /v1/user/orders/ord_7");
    EXPECT_EQ (requests[3].form, (Form { { "status", "cancelled" } }));

    // Every request, including the GET, carries the token set in SetUp.
    for (const auto& request : requests)
        EXPECT_EQ (request.header ("authorization"), std::string ("Bearer ") + token);
}

TEST_F (Orders, OnlyOnePurchaseAtATime)
{
    server.on ("POST", ordersPath, FakeReply::json (orderJson ("pending"), 200));
    ASSERT_TRUE (manager.createOrder (asset));
    // A second create while the first is pending is refused and sends nothing; once an order is
    // open, a create for a different asset is refused as well.
    EXPECT_FALSE (manager.createOrder (asset));
    EXPECT_EQ (waitForEvent (2), "changed ord_7:0 from placeholder");
    EXPECT_FALSE (manager.createOrder (std::make_shared<Plugin> ("102")));
    EXPECT_EQ (recorder.events.size(), 2);
    EXPECT_EQ (server.requestCount(), 1u);

    manager.closeOrder ({});
    // A null asset is refused even when no order is open.
    EXPECT_FALSE (manager.createOrder (nullptr));
    EXPECT_TRUE (manager.createOrder (asset));
}

TEST_F (Orders, FailedAnswersKeepTheOrderAndTellWhy)
{
    openOrder();

    struct Failure
    {
        FakeReply reply;
        const char* message;
    };

    // Error replies report the server's message field when one is present. Other failures map to
    // generic texts, including HTML sent with status 200. An empty or non-object body with a
    // success status counts as an invalid order.
    const Failure failures[] = {
        { FakeReply::json (R"({"message": "The card was declined.", "code": "card_declined"})", 422), "The card was declined." },
        { FakeReply::json (R"({"error": "boom"})", 500), "Server returned invalid response." },
        { FakeReply::text ("<html>Bad gateway</html>", "text/html", 200), "Server returned invalid response." },
        { FakeReply::json ("", 201), "Server returned invalid order." },
        { FakeReply::json (R"([{"id": "ord_8"}])", 200), "Server returned invalid order." },
    };

    for (const auto& failure : failures)
    {
        server.on ("POST", payPath, failure.reply);
        const auto count = recorder.events.size();
        manager.payOrder();
        EXPECT_EQ (waitForEvent (count + 1), juce::String ("failed ord_7:0 ") + failure.message);
        // After each failure the pending order is still current and the manager is idle, ready for
        // the next round.
        EXPECT_EQ (describe (manager.getOrder()), "ord_7:0");
        EXPECT_FALSE (manager.isBusy());
    }
}

TEST_F (Orders, AFailedCreateLeavesThePlaceholderOpen)
{
    server.on ("POST", ordersPath, FakeReply::json (R"({"message": "Asset not for sale."})", 422));
    ASSERT_TRUE (manager.createOrder (asset));
    EXPECT_EQ (waitForEvent (2), "failed placeholder Asset not for sale.");

    // The placeholder has no id: nothing can be sent for it, it can only be closed.
    manager.payOrder();
    manager.refreshOrder ({});
    manager.updateOrder ({});
    EXPECT_FALSE (manager.isBusy());
    // Only the failed create reached the server.
    EXPECT_EQ (server.requestCount(), 1u);

    manager.closeOrder ("Asset not for sale.");
    EXPECT_EQ (recorder.events[2], "closed placeholder Asset not for sale.");
}

TEST_F (Orders, RefreshWithAMessageOnlyReportsAndBusyOrEmptyManagersSendNothing)
{
    // With no order open, refresh and close do nothing and notify nobody.
    manager.refreshOrder ({});
    manager.closeOrder ("gone");
    EXPECT_TRUE (recorder.events.isEmpty());

    openOrder();
    // A refresh carrying a message sends no request and reports the message as a failure of the
    // current order.
    manager.refreshOrder ("The payment page failed to load.");
    EXPECT_EQ (recorder.events[2], "failed ord_7:0 The payment page failed to load.");

    FakeReply held = FakeReply::json (orderJson ("pending_payment"));
    // The stalled reply keeps the first refresh in flight, so the second refresh is dropped while
    // the manager is busy, and only two requests reach the server in total.
    held.stallAfter = 0;
    server.on ("GET", orderPath, held);
    manager.refreshOrder ({});
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));
    manager.refreshOrder ({});
    server.releaseStalls();
    EXPECT_EQ (waitForEvent (4), "changed ord_7:1 from ord_7:0");
    EXPECT_EQ (server.requestCount(), 2u);
}

TEST_F (Orders, AnswersOfReplacedOrDroppedRequestsAreIgnored)
{
    openOrder();

    ReplyGate slowUpdate;
    // The update's reply is held at the gate until it is opened, so the pay request overtakes it.
    server.on ("POST", orderPath, slowUpdate.hold (FakeReply::json (orderJson ("cancelled"))));
    manager.updateOrder ({});
    ASSERT_TRUE (waitUntil ([&] { return slowUpdate.arrived.load(); }));

    server.on ("POST", payPath, FakeReply::json (orderJson ("completed")));
    manager.payOrder();
    EXPECT_EQ (waitForEvent (3), "changed ord_7:2 from ord_7:0");
    slowUpdate.open();
    // The last expected line comes from settle's own pending refresh; the held cancelled answer
    // never appears, because the pay request replaced that update.
    settle();
    EXPECT_EQ (recorder.events, juce::StringArray ({ "started", "changed ord_7:0 from placeholder",
                                                     "changed ord_7:2 from ord_7:0", "changed ord_7:0 from ord_7:2" }));

    ReplyGate slowRefresh;
    server.on ("GET", orderPath, slowRefresh.hold (FakeReply::json (orderJson ("completed"))));
    manager.refreshOrder ({});
    ASSERT_TRUE (waitUntil ([&] { return slowRefresh.arrived.load(); }));
    // Closing while the refresh answer is held drops that request.
    manager.closeOrder ({});
    slowRefresh.open();
    ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));

    // A closed order stays closed: the late answer neither reopens it nor reaches the listeners.
    const auto closedAt = recorder.events.size();
    server.on ("POST", ordersPath, FakeReply::json (orderJson ("pending"), 201));
    ASSERT_TRUE (manager.createOrder (asset));
    EXPECT_EQ (waitForEvent (closedAt + 2), "changed ord_7:0 from placeholder");
    // The line just before the new create's events is still the close, so the late completed
    // answer was discarded.
    EXPECT_EQ (recorder.events[closedAt - 1], "closed ord_7:0 ");
    EXPECT_EQ (recorder.events.size(), closedAt + 2);
}
