/*
 * Checks that Order::fromVar and Discount::fromVar turn parsed JSON into records, and that
 * anything other than a JSON object is refused. Each row of orderShapes pairs a JSON text with the
 * one-line text that describe() must give for the parsed order, so one parameterised test covers
 * every shape, with enum fields shown as integers. Separate tests cover the status and payment
 * predicates, the PaymentMethod helpers, and how Discount::listFromVar skips entries that do not
 * parse.
 */
#include "catalogue/Discount.h"
#include "catalogue/Order.h"
#include "tests/support/JuceGtest.h"

#include <gtest/gtest.h>

namespace
{
// Wraps juce::JSON::parse so the table rows and tests can pass raw string literals straight
// through.
juce::var parse (const char* json)
{
    return juce::JSON::parse (juce::String (json));
}

juce::String describeAddress (const std::shared_ptr<Address>& address)
{
    // A null address prints as none, so a row can tell a missing or refused billing address from
    // one whose fields are all empty; in the status row it is given as a plain string, and the row
    // expects none.
    if (address == nullptr)
        return "none";

    juce::StringArray fields;
    fields.add (address->getLine1());
    fields.add (address->getLine2());
    fields.add (address->getCity());
    fields.add (address->getPostalCode());
    fields.add (address->getRegion());
    fields.add (address->getCountryCode());
    // Empty fields keep their place between the bars, so an empty line2 shows as two bars in a
    // row, as in Keizersgracht 1||Amsterdam.
    return fields.joinIntoString ("|");
}

juce::String describeCard (const std::shared_ptr<PaymentMethod>& method)
{
    if (method == nullptr)
        return "none";

    // Reads as id, the word default when set, brand, month/year and last4; a method with no card
    // block prints as pm_1, two spaces, 0/0 and two spaces, because brand and last4 are empty and
    // the month and year are zero, as the card-less row expects.
    return method->getId() + (method->isDefault() ? " default " : " ") + method->getBrand() + " "
           + juce::String (method->getExpMonth()) + "/" + juce::String (method->getExpYear()) + " " + method->getLast4();
}

juce::String describeMethods (const std::vector<PaymentMethod::Type>& methods)
{
    juce::StringArray values;
    for (auto type : methods)
        values.add (juce::String ((int) type));
    return "[" + values.joinIntoString (",") + "]";
}

/** Every field of the record on one line, so that a table row states the whole expected order. */
juce::String describe (const Order& order)
{
    return "id=" + order.getId()
           + " status=" + juce::String ((int) order.getStatus())
           + " amount=" + juce::String (order.getTotalAmount(), 2)
           + " address=" + describeAddress (order.getBillingAddress())
           + " methods=" + describeMethods (order.getSupportedPaymentMethods())
           + " card=" + describeCard (order.getPaymentMethod())
           + " secret=" + order.getSecret()
           + " complete=" + order.getCompleteUrl().toString (true)
           + " update=" + order.getUpdateUrl().toString (true)
           + " asset=" + order.getAssetId() + "/" + order.getAssetName()
           + " type=" + juce::String ((int) order.getPaymentMethodType())
           + " crypto=" + order.getTotalAmountCrypto()
           + " to=" + order.getPaymentAddress()
           + " currency=" + order.getCurrency()
           + " expires=" + juce::String (order.getExpiresAt());
}

// One table row: name becomes the test name, json is fed to Order::fromVar, and expected is the
// describe() text the result must match exactly.
struct OrderShape
{
    const char* name;
    const char* json;
    const char* expected;
};

// The rows show the parsing rules. Ids and amounts may be text or numbers, and amounts print with
// two decimals. expires_at in seconds reads back times 1000, so 1700000000 becomes 1700000000000.
// An asset id and name are kept only when exactly one asset is listed. A status text that differs
// in case, refunded, or a missing status gives 4, not pending. Links are kept only for https in
// any case, or http to a loopback host, and never when #, ? or a backslash puts another host
// before the @.
const OrderShape orderShapes[] = {
    { "every field, amount as text",
      R"({"id": "ord_7", "status": "pending_payment", "total_amount": "19.99",
          "billing_address": {"line1": "Keizersgracht 1", "line2": "", "city": "Amsterdam", "postal_code": "1015",
                              "region": "NH", "country_code": "NL"},
          "supported_payment_methods": ["credit_card", "paypal", "dai"],
          "payment_method": {"id": 55, "default": true,
                             "card": {"brand": "visa", "exp_month": "07", "exp_year": 2031, "last4": "4242"}},
          "secret": "pi_secret", "links": {"complete": "https://pay.example/c/7", "update": "https://pay.example/u/7"},
          "assets": [{"id": 101, "name": "Kaleido Bloom"}], "payment_method_type": "bitcoin",
          "total_amount_crypto": "0.00041", "payment_address": "bc1qxyz", "currency": "EUR", "expires_at": 1700000000})",
      "id=ord_7 status=1 amount=19.99 address=Keizersgracht 1||Amsterdam|1015|NH|NL methods=[0,5] "
      "card=55 default visa 7/2031 4242 secret=pi_secret complete=https://pay.example/c/7 "
      "update=https://pay.example/u/7 asset=101/Kaleido Bloom type=1 crypto=0.00041 to=bc1qxyz currency=EUR "
      "expires=1700000000000" },
    { "amount as number, numeric id",
      R"({"id": 42, "status": "completed", "total_amount": 19.99, "assets": [{"id": "9", "name": "Prism"}]})",
      "id=42 status=2 amount=19.99 address=none methods=[] card=none secret= complete= update= asset=9/Prism type=0 "
      "crypto= to= currency= expires=0" },
    { "two assets name none",
      R"({"id": "3", "status": "cancelled", "total_amount": 0, "assets": [{"id": "1", "name": "A"}, {"id": "2", "name": "B"}]})",
      "id=3 status=3 amount=0.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=0" },
    { "unknown payment methods and a card-less method",
      R"({"id": "4", "status": "pending", "supported_payment_methods": ["paypal", 7, "ethereum", "Dai"],
          "payment_method": {"id": "pm_1"}, "payment_method_type": "paypal"})",
      "id=4 status=0 amount=0.00 address=none methods=[2] card=pm_1  0/0  secret= complete= update= asset=/ "
      "type=0 crypto= to= currency= expires=0" },
    { "unknown status texts and a missing status are no pending order",
      R"({"id": "5", "status": "Pending", "billing_address": "Keizersgracht 1"})",
      "id=5 status=4 amount=0.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=0" },
    { "refunded is unknown",
      R"({"id": "6", "status": "refunded"})",
      "id=6 status=4 amount=0.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=0" },
    { "missing status",
      R"({"id": "8", "total_amount": "5"})",
      "id=8 status=4 amount=5.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=0" },
    { "links that are no web address are dropped",
      R"json({"id": "9", "status": "pending", "links": {"complete": "file:///etc/passwd", "update": "javascript:alert(1)"}})json",
      "id=9 status=0 amount=0.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=0" },
    { "plain http links only to a loopback host",
      R"json({"id": "11", "status": "pending", "links": {"complete": "http://pay.example/c/11", "update": "http://127.0.0.1:8080/u/11"}})json",
      "id=11 status=0 amount=0.00 address=none methods=[] card=none secret= complete= update=http://127.0.0.1:8080/u/11 asset=/ "
      "type=0 crypto= to= currency= expires=0" },
    { "plain http links to another host are dropped",
      R"json({"id": "12", "status": "pending", "links": {"complete": "HTTPS://pay.example/c/12", "update": "http://pay.example/u/12"}})json",
      "id=12 status=0 amount=0.00 address=none methods=[] card=none secret= complete=HTTPS://pay.example/c/12 update= asset=/ "
      "type=0 crypto= to= currency= expires=0" },
    { "links whose host only seems loopback are dropped",
      R"json({"id": "13", "status": "pending", "links": {"complete": "http://a#@127.0.0.1/c/13", "update": "http://a?@127.0.0.1"}})json",
      "id=13 status=0 amount=0.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=0" },
    { "links with a backslash in the authority are dropped",
      R"json({"id": "14", "status": "pending", "links": {"complete": "https://pay.example\\@127.0.0.1/c/14", "update": "http://a\\@127.0.0.1"}})json",
      "id=14 status=0 amount=0.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=0" },
    { "an expiry too large for milliseconds is held at the limit",
      R"({"id": "10", "status": "pending", "expires_at": 9223372036854775807})",
      "id=10 status=0 amount=0.00 address=none methods=[] card=none secret= complete= update= asset=/ type=0 crypto= "
      "to= currency= expires=9223372036854775000" },
};

// Empty fixture; each row reaches the test body through GetParam().
class OrderJson : public ::testing::TestWithParam<OrderShape>
{
};

TEST_P (OrderJson, ParsesIntoTheExpectedRecord)
{
    // ASSERT_NE ends the row before describe could dereference a null result.
    const auto order = Order::fromVar (parse (GetParam().json));
    ASSERT_NE (order, nullptr);
    EXPECT_EQ (describe (*order), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (Shapes, OrderJson, ::testing::ValuesIn (orderShapes),
                          [] (const auto& info)
                          {
                              // Test names may hold only letters, digits and underscores, so
                              // punctuation is stripped and spaces become underscores: every
                              // field, amount as text gives every_field_amount_as_text, and
                              // card-less gives cardless.
                              auto name = juce::String (info.param.name).retainCharacters (
                                  "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ");
                              return name.replaceCharacter (' ', '_').toStdString();
                          });

TEST (OrderModel, OnlyObjectsAreOrders)
{
    // Only a JSON object yields an order: a void var, an array holding an object, a bare string
    // and null all give null.
    EXPECT_EQ (Order::fromVar ({}), nullptr);
    EXPECT_EQ (Order::fromVar (parse ("[{\"id\": \"1\"}]")), nullptr);
    EXPECT_EQ (Order::fromVar (parse ("\"1\"")), nullptr);
    EXPECT_EQ (Order::fromVar (parse ("null")), nullptr);
}

TEST (OrderModel, StatusAndPaymentTests)
{
    // bitcoin_cash counts as a crypto type, and a total written as 0.0 counts as free.
    const auto crypto = Order::fromVar (parse (R"({"status": "pending", "payment_method_type": "bitcoin_cash", "total_amount": "0.0"})"));
    EXPECT_TRUE (crypto->isPending());
    EXPECT_TRUE (crypto->isCryptoPayment());
    EXPECT_TRUE (crypto->isFree());
    EXPECT_FALSE (crypto->isUnknownStatus());

    // Status matching is case-sensitive, so PENDING fails every status predicate and is reported
    // as unknown; a total of 0.5 is not free.
    const auto unknown = Order::fromVar (parse (R"({"status": "PENDING", "total_amount": "0.5"})"));
    EXPECT_FALSE (unknown->isPending());
    EXPECT_FALSE (unknown->isPendingPayment());
    EXPECT_FALSE (unknown->isCompleted());
    EXPECT_FALSE (unknown->isCancelled());
    EXPECT_TRUE (unknown->isUnknownStatus());
    EXPECT_FALSE (unknown->isCryptoPayment());
    EXPECT_FALSE (unknown->isFree());

    // A default-constructed order starts out pending.
    EXPECT_TRUE (Order().isPending());

    // Walks every type from creditCard to bitcoinCash by integer value and expects each to be
    // crypto except creditCard.
    for (int type = PaymentMethod::creditCard; type <= PaymentMethod::bitcoinCash; ++type)
        EXPECT_EQ (PaymentMethod::isCrypto ((PaymentMethod::Type) type), type != PaymentMethod::creditCard);

    auto type = PaymentMethod::dai;
    // Key lookup is case-sensitive, and a failed lookup leaves the out parameter untouched, which
    // is why type is primed with dai before the call.
    EXPECT_FALSE (PaymentMethod::typeFromKey ("Bitcoin", type));
    EXPECT_EQ (type, PaymentMethod::dai);
    EXPECT_TRUE (PaymentMethod::typeFromKey ("lite_coin", type));
    EXPECT_EQ (type, PaymentMethod::liteCoin);
}

TEST (DiscountModel, OnlyExactTypesParseAndListsSkipTheRest)
{
    // A numeric asset id is read back as the text 101.
    const auto fixed = Discount::fromVar (parse (R"({"type": "fixed", "value": 500, "asset": {"id": 101}})"));
    ASSERT_NE (fixed, nullptr);
    EXPECT_EQ (fixed->getType(), Discount::fixed);
    EXPECT_EQ (fixed->getValue(), 500);
    EXPECT_EQ (fixed->getAssetId(), "101");

    // A value given as text is converted, so a quoted 20 reads as 20.
    const auto percentage = Discount::fromVar (parse (R"({"type": "percentage", "value": "20", "asset": {"id": "7"}})"));
    ASSERT_NE (percentage, nullptr);
    EXPECT_EQ (percentage->getType(), Discount::percentage);
    EXPECT_EQ (percentage->getValue(), 20);

    // Type matching is exact: Fixed, a missing type and a value that is not an object all give
    // null.
    EXPECT_EQ (Discount::fromVar (parse (R"({"type": "Fixed", "value": 1})")), nullptr);
    EXPECT_EQ (Discount::fromVar (parse (R"({"value": 1})")), nullptr);
    EXPECT_EQ (Discount::fromVar (parse ("\"fixed\"")), nullptr);

    // Of the four entries only the first and last parse; the capitalised type and the bare number
    // are skipped, and the two that remain keep their order.
    const auto list = Discount::listFromVar (parse (R"([{"type": "fixed", "value": 1, "asset": {"id": "a"}},
                                                       {"type": "Percentage", "value": 2},
                                                       7,
                                                       {"type": "percentage", "value": 3, "asset": {"id": "c"}}])"));
    ASSERT_EQ (list.size(), 2);
    EXPECT_EQ (list[0]->getAssetId(), "a");
    EXPECT_EQ (list[1]->getAssetId(), "c");
    // A single object that is not inside an array yields an empty list.
    EXPECT_TRUE (Discount::listFromVar (parse (R"({"type": "fixed"})")).isEmpty());
}
}
