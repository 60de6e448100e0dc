#include "service/AccessToken.h"
#include "service/ServiceConfig.h"
#include "service/Store.h"
#include "tests/support/FakeServer.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

namespace
{
constexpr const char* storePath = "/v1/user/store";

/** Each announcement as "owned | added | removed". */
class Recorder final : public StoreListener
{
public:
    void storeChanged (const juce::StringArray& owned, const juce::StringArray& added, const juce::StringArray& removed) override
    {
        changes.add (owned.joinIntoString (",") + " | " + added.joinIntoString (",") + " | " + removed.joinIntoString (","));
    }

    juce::StringArray changes;
};

std::vector<OwnedAsset> records (std::initializer_list<const char*> ids)
{
    std::vector<OwnedAsset> result;
    for (const auto* id : ids)
        result.push_back ({ id, juce::String ("Asset ") + id });
    return result;
}

class OwnedAssets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        AccessToken::set ("store-test-token");
        store.addListener (&recorder);
    }

    void TearDown() override
    {
        store.removeListener (&recorder);
        AccessToken::set ({});
    }

    void refreshAndWait()
    {
        store.refresh();
        ASSERT_TRUE (waitUntil ([&] { return ! store.isRefreshing(); }));
    }

    FakeServer server;
    Store store;
    Recorder recorder;
};
}

TEST_F (OwnedAssets, RepliesAreComparedWithThePreviousList)
{
    server.on ("GET", storePath, FakeReply::json (R"({"data": [{"id": 101, "name": "Kaleido Bloom"}, {"id": "102", "name": "Garden"}]})"));
    store.refresh();
    store.refresh();
    ASSERT_TRUE (waitUntil ([&] { return recorder.changes.size() == 1; }));
    EXPECT_EQ (recorder.changes[0], "101,102 | 101,102 | ");
    ASSERT_NE (store.findOwnedAsset ("101"), nullptr);
    EXPECT_EQ (store.findOwnedAsset ("101")->name, "Kaleido Bloom");
    EXPECT_EQ (store.findOwnedAsset ("10"), nullptr);

    const auto requests = server.requests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].header ("authorization"), "Bearer store-test-token");

    refreshAndWait();
    EXPECT_EQ (recorder.changes[1], "101,102 |  | ");

    server.on ("GET", storePath, FakeReply::json (R"({"data": [{"id": "102"}, {"id": "103", "name": "Neon"}]})"));
    refreshAndWait();
    EXPECT_EQ (recorder.changes[2], "102,103 | 103 | 101");
    EXPECT_EQ (store.findOwnedAsset ("102")->name, "");
}

TEST_F (OwnedAssets, RemovedIdsComeOnceInTheOldOrder)
{
    store.update (records ({ "a", "b", "c", "d" }));
    store.update (records ({ "d", "e", "e" }));
    store.update ({});

    EXPECT_EQ (recorder.changes, juce::StringArray ({ "a,b,c,d | a,b,c,d | ",
                                                      "d,e,e | e,e | a,b,c",
                                                      " |  | d,e,e" }));
}

TEST_F (OwnedAssets, BrokenRepliesChangeNothing)
{
    store.update (records ({ "101" }));

    const FakeReply failures[] = {
        FakeReply::json (R"({"data": [{"id": "900"}]})", 500),
        FakeReply::json (R"({"data": [{"id": "900"}]})", 401),
        FakeReply::text ("<html>maintenance</html>", "text/html", 200),
        FakeReply::json (""),
        FakeReply::json (R"({"data": {"id": "900"}})"),
        FakeReply::json (R"({"data": [{"id": "900"}, {"name": "no id"}]})"),
        FakeReply::json (R"({"data": [{"id": "900"}, {"id": ""}]})"),
        FakeReply::json (R"({"data": [{"id": "900"}, "901"]})"),
        FakeReply::json (R"({"data": [{"id": [900]}]})"),
    };

    for (const auto& failure : failures)
    {
        server.on ("GET", storePath, failure);
        refreshAndWait();
    }

    EXPECT_EQ (recorder.changes.size(), 1);
    ASSERT_EQ (store.getOwnedAssets().size(), 1u);
    EXPECT_EQ (store.getOwnedAssets()[0].id, "101");
}

TEST_F (OwnedAssets, ResetForgetsTheListAndTheAnswerOnItsWay)
{
    store.update (records ({ "101", "102" }));

    FakeReply held = FakeReply::json (R"({"data": [{"id": "101"}, {"id": "102"}]})");
    held.stallAfter = 0;
    server.on ("GET", storePath, held);
    store.refresh();
    ASSERT_TRUE (waitUntil ([&] { return server.stalled() == 1; }));

    store.reset();
    EXPECT_FALSE (store.isRefreshing());
    EXPECT_TRUE (store.getOwnedAssets().empty());
    server.releaseStalls();
    ASSERT_TRUE (waitUntil ([&] { return server.inFlight() == 0; }));

    server.on ("GET", storePath, FakeReply::json (R"({"data": [{"id": "103"}]})"));
    refreshAndWait();
    EXPECT_EQ (recorder.changes, juce::StringArray ({ "101,102 | 101,102 | ", " |  | 101,102", "103 | 103 | " }));
}
