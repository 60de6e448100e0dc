#include "catalogue/Plugin.h"
#include "service/AccessToken.h"
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "views/RatingView.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

constexpr const char* ratingsPath = "/v1/user/ratings";

class RatingViewTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        useApi (server.url());
        AccessToken::set ("token-1");
        view.setSize (600, 200);
    }

    void TearDown() override
    {
        AccessToken::set ({});
        unsetenv ("ZENTROVA_API_URL");
        ServiceConfig::reloadFromEnvironment();
        LookAndFeelTest::TearDown();
    }

    static void useApi (const std::string& url)
    {
        setenv ("ZENTROVA_API_URL", url.c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
    }

    /** The editor tells of a change through the message loop, as typing does. */
    void type (const juce::String& text)
    {
        view.getCommentEditor().setText (text, true);
        zentrova::test::pumpMessages();
    }

    bool isForm() { return view.getCommentEditor().isVisible() && view.getSendButton().isVisible() && ! view.getResultEditor().isVisible(); }

    FakeServer server;
    std::shared_ptr<Plugin> asset = std::make_shared<Plugin> ("asset-9");
    RatingView view { asset, "Mara" };
};

TEST_F (RatingViewTest, SendIsEnabledExactlyWhileThereIsAComment)
{
    EXPECT_EQ (view.getAuthorLabel().getText(), "Your name \"Mara\" will be used as author.");
    EXPECT_TRUE (isForm());
    EXPECT_FALSE (view.getSendButton().isEnabled());
    type ("x");
    EXPECT_TRUE (view.getSendButton().isEnabled());
    type ({});
    EXPECT_FALSE (view.getSendButton().isEnabled());

    EXPECT_EQ (view.getCommentEditor().getBounds(), juce::Rectangle<int> (0, 0, 600, 145));
    EXPECT_EQ (view.getSendButton().getBounds(), juce::Rectangle<int> (520, 165, 80, 35));
    EXPECT_EQ (view.getAuthorLabel().getBounds(), juce::Rectangle<int> (0, 165, 510, 35));
    EXPECT_EQ (view.getOkButton().getBounds(), juce::Rectangle<int> (260, 40, 80, 35));
}

TEST_F (RatingViewTest, CommentIsPostedWithoutStarsAndSuccessThanks)
{
    for (const auto status : { 200, 201 })
    {
        server.clearRequests();
        server.on ("POST", ratingsPath, FakeReply::json (R"({"rating":-1,"description":"Great loops","asset_id":"asset-9"})", status));
        auto fresh = std::make_shared<Plugin> ("asset-9");
        RatingView sending (fresh, "Mara");
        sending.getCommentEditor().setText ("Great loops", true);
        sending.getSendButton().triggerClick();
        ASSERT_TRUE (waitUntil ([&] { return sending.getResultEditor().isVisible(); }));

        EXPECT_EQ (sending.getResultEditor().getText(), RatingView::thanksText) << status;
        EXPECT_FALSE (sending.getOkButton().isVisible());
        EXPECT_FALSE (sending.getCommentEditor().isVisible());
        EXPECT_EQ (fresh->getUserRating().description, "Great loops");

        ASSERT_EQ (server.requestCount(), 1u);
        const auto request = server.requests().front();
        EXPECT_EQ (request.header ("authorization"), "Bearer token-1");
        const std::vector<std::pair<std::string, std::string>> form { { "asset_id", "asset-9" }, { "description", "Great loops" } };
        EXPECT_EQ (request.form, form);
    }
}

TEST_F (RatingViewTest, FailureShowsTheMessageAndOkReturnsToTheComment)
{
    const auto failing = [this] { server.on ("POST", ratingsPath, FakeReply::json ("{}", 500)); };
    const auto unreachable = [] { useApi ("http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort())); };

    for (const auto& makeFailure : { std::function<void()> (failing), std::function<void()> (unreachable) })
    {
        makeFailure();
        type ("Nice");
        view.getSendButton().triggerClick();
        view.getSendButton().triggerClick();
        ASSERT_TRUE (waitUntil ([&] { return view.getOkButton().isVisible(); }));

        EXPECT_EQ (view.getResultEditor().getText(), RatingView::failureText);
        EXPECT_FALSE (view.getCommentEditor().isVisible());
        EXPECT_TRUE (asset->getUserRating().description.isEmpty());

        view.getOkButton().triggerClick();
        zentrova::test::pumpMessages();
        EXPECT_TRUE (isForm());
        EXPECT_EQ (view.getCommentEditor().getText(), "Nice");
        EXPECT_TRUE (view.getSendButton().isEnabled());
    }

    EXPECT_EQ (server.requestCount(), 1u) << "a second click while sending sends nothing";
}

TEST_F (RatingViewTest, GalleryOfTheStates)
{
    type ("Lovely colours, works fine on Arena 7.");
    auto form = zentrova::test::render (view);
    zentrova::test::saveToGallery (form, "rating-view-form");

    server.on ("POST", ratingsPath, FakeReply::json ("{}", 500));
    view.getSendButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return view.getOkButton().isVisible(); }));
    auto message = zentrova::test::render (view);
    zentrova::test::saveToGallery (message, "rating-view-message");

    server.on ("POST", ratingsPath, FakeReply::json ("{}", 201));
    view.getOkButton().triggerClick();
    view.getSendButton().triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return view.getResultEditor().getText() == RatingView::thanksText; }));
    auto thanks = zentrova::test::render (view);
    zentrova::test::saveToGallery (thanks, "rating-view-thanks");

    EXPECT_FALSE (zentrova::test::imagesEqual (form, message));
    EXPECT_FALSE (zentrova::test::imagesEqual (message, thanks));
    EXPECT_GT (zentrova::test::countNonBackgroundPixels (thanks), 100);
}
}
