/*
 * Tests the feedback view against a fake account server: what the posted form holds, which replies
 * count as sent, how a failed connection and hiding the view reset the form, and that a second
 * send while one is in flight is ignored. The fixture builds a fresh 800×600 view over the base
 * fixture's applications for every test. type() and sendAndWait() are used in that order: type
 * fills the field and waits for the Send button to follow it; sendAndWait clicks and waits for the
 * result panel. sentFeedback() reads back what the server received.
 */
#include "service/ServiceConfig.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/ReplyGate.h"
#include "tests/support/TestEnvironment.h"
#include "tests/views/AccountTestSupport.h"
#include "views/FeedbackView.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::waitUntil;

constexpr const char* feedbackPath = "/v1/user/feedback";

class FeedbackViewTest : public zentrova::test::AccountPagesTest
{
protected:
    void SetUp() override
    {
        AccountPagesTest::SetUp();
        makeView();
    }

    // The view is built from the base fixture's applications, so it is destroyed before the base
    // fixture tears down.
    void TearDown() override
    {
        view.reset();
        AccountPagesTest::TearDown();
    }

    void makeView()
    {
        view = std::make_unique<FeedbackView> (*applications);
        view->setSize (800, 600);
    }

    // The text is set with change notification on, so the view updates Send; a blank but non-empty
    // string such as two spaces still enables it.
    void type (const juce::String& text)
    {
        view->getMessageField().setText (text, true);
        ASSERT_TRUE (waitUntil ([&] { return view->getSendButton().isEnabled() == text.isNotEmpty(); }));
    }

    void sendAndWait()
    {
        click (view->getSendButton());
        // Both waits are needed: the state can change before the result panel is made and its
        // message shown.
        ASSERT_TRUE (waitUntil ([&] { return view->getState() == FeedbackView::sent || view->getState() == FeedbackView::failed; }));
        ASSERT_TRUE (waitUntil ([&] { return view->getResultPanel() != nullptr && view->getResultPanel()->getMessageBox().isVisible(); }));
    }

    // Gives the value of the first form field of the last request, or an empty string when nothing
    // was posted or the form was empty.
    std::string sentFeedback() const
    {
        const auto requests = server.requests();
        return requests.empty() || requests.back().form.empty() ? std::string() : requests.back().form.front().second;
    }

    std::unique_ptr<FeedbackView> view;
};
}

TEST_F (FeedbackViewTest, TheFormCarriesTheMessageSystemHostAndVersion)
{
    const auto os = juce::SystemStats::getOperatingSystemName().toStdString();
    server.on ("POST", feedbackPath, FakeReply::json ("{}"));

    // Without an active host the host line is a single dash.
    type ("  ");
    EXPECT_TRUE (view->getSendButton().isEnabled());
    sendAndWait();
    // The message is sent unchanged, then a blank line, the OS line, the host line and the version
    // line.
    EXPECT_EQ (sentFeedback(), "  \n\nOS: " + os + "\n-\nVersion: 1.0.103");
    EXPECT_EQ (server.requests().back().form.size(), 1u);
    EXPECT_EQ (server.requests().back().form.front().first, "feedback");

    // The view is rebuilt after the active host changes, and its host line then names the host and
    // its version.
    scanHosts ({ { "Resolume Arena 6", 6 } });
    applications->setActiveApplication (applications->getApplication ("arena6"));
    view.reset();
    makeView();
    type ("Love it");
    sendAndWait();
    EXPECT_EQ (sentFeedback(), "Love it\n\nOS: " + os + "\nResolume:  Arena 6 (6.2.3.45)\nVersion: 1.0.103");
}

TEST_F (FeedbackViewTest, OnlyStatus200IsASuccess)
{
    struct Case
    {
        FakeReply reply;
        int state;
        const char* text;
        const char* fieldAfter;
    };

    // Only a 200 with a JSON body counts as sent: a 201, a 500, or a 200 with HTML all fail. Only
    // a success clears the field.
    const Case cases[] = {
        { FakeReply::json ("{}", 200), FeedbackView::sent, FeedbackView::sentText, "" },
        { FakeReply::json ("{}", 201), FeedbackView::failed, FeedbackView::failedText, "Hello" },
        { FakeReply::json (R"({"message": "Nope"})", 500), FeedbackView::failed, FeedbackView::failedText, "Hello" },
        { FakeReply::text ("not json", "text/html", 200), FeedbackView::failed, FeedbackView::failedText, "Hello" },
    };

    for (const auto& c : cases)
    {
        server.on ("POST", feedbackPath, c.reply);
        // Each case starts from the form again, since the previous case left the result panel up.
        view->setState (FeedbackView::editing);
        type ("Hello");
        sendAndWait();
        EXPECT_EQ (view->getState(), c.state) << c.reply.status;
        EXPECT_EQ (view->getResultPanel()->getMessageBox().getText(), c.text) << c.reply.status;
        EXPECT_EQ (view->getMessageField().getText(), c.fieldAfter) << c.reply.status;
        EXPECT_FALSE (view->getMessageField().isVisible());

        // "Ok" goes back to the form, with the text kept after a failure.
        click (view->getResultPanel()->getOkButton());
        ASSERT_TRUE (waitUntil ([&] { return view->getState() == FeedbackView::editing; }));
        EXPECT_EQ (view->getResultPanel(), nullptr);
        EXPECT_TRUE (view->getMessageField().isVisible());
        EXPECT_EQ (view->getMessageField().getText(), c.fieldAfter);
        EXPECT_EQ (view->getSendButton().isEnabled(), juce::String (c.fieldAfter).isNotEmpty());
    }
}

TEST_F (FeedbackViewTest, NoConnectionFailsAndLeavingThePageEmptiesTheForm)
{
    // The API address points at a loopback port with nothing listening, so the send fails to
    // connect.
    setenv ("ZENTROVA_API_URL", ("http://127.0.0.1:" + std::to_string (zentrova::test::unusedLoopbackPort())).c_str(), 1);
    ServiceConfig::reloadFromEnvironment();
    type ("Typed with care");
    view->setVisible (true);
    sendAndWait();
    EXPECT_EQ (view->getState(), FeedbackView::failed);
    EXPECT_EQ (view->getMessageField().getText(), "Typed with care");

    // Hiding the view resets it to an empty form, even after a failure that kept the text.
    view->setVisible (false);
    EXPECT_EQ (view->getState(), FeedbackView::editing);
    EXPECT_EQ (view->getMessageField().getText(), "");
    EXPECT_TRUE (view->getMessageField().isVisible());
    EXPECT_FALSE (view->getSendButton().isEnabled());
}

TEST_F (FeedbackViewTest, ADoubleClickSendsOnce)
{
    // The gate holds the server's reply, so the first send is still in flight while the second and
    // third are tried.
    zentrova::test::ReplyGate gate;
    server.on ("POST", feedbackPath, gate.hold (FakeReply::json ("{}")));
    type ("Twice?");
    click (view->getSendButton());
    view->send();
    EXPECT_EQ (view->getState(), FeedbackView::sending);
    EXPECT_FALSE (view->getSendButton().isEnabled());
    // The third send is tried only once the server has the first request, while its reply is still
    // held.
    ASSERT_TRUE (waitUntil ([&] { return gate.arrived.load(); }));
    view->send();
    gate.open();
    ASSERT_TRUE (waitUntil ([&] { return view->getState() == FeedbackView::sent; }));
    EXPECT_EQ (countRequests ("POST", feedbackPath), 1u);
}

TEST_F (FeedbackViewTest, Gallery)
{
    type ("The new glitch pack is wonderful.\nCould it come with more presets?");
    shoot (*view, "feedback-editing");

    for (const auto& [status, name] : { std::pair<int, const char*> { 200, "feedback-sent" }, { 500, "feedback-failed" } })
    {
        server.on ("POST", feedbackPath, FakeReply::json ("{}", status));
        view->setState (FeedbackView::editing);
        type ("Hello");
        sendAndWait();
        const auto picture = shoot (*view, name);
        // The panel hides the form's dark field.
        EXPECT_EQ (picture.getPixelAt (60, 140), juce::Colour (0xff151515));
    }
}
