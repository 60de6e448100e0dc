/*
 * Tests the shared popup overlay: showing content over a window, replacing it, closing it, and
 * content that removes itself. Each test takes the singleton, adds it to a plain 800 by 600
 * component and sizes it to fill it. TearDown deletes the singleton and pumps messages so that
 * deferred deletions finish before the next test. Panel counts its deletions in a counter the test
 * owns, which lets each test prove content is deleted exactly once.
 */
#include "tests/support/TestEnvironment.h"
#include "ui/PopupComponent.h"

#include <gtest/gtest.h>

namespace
{
using zentrova::test::waitUntil;

/** Counts its own deletions, and closes itself from its button as a panel does. */
class Panel : public juce::Component
{
public:
    explicit Panel (int& deletionsToCount) : deletions (deletionsToCount)
    {
        addAndMakeVisible (closeButton);
        closeButton.onClick = [this]
        {
            // The overlay may only delete the panel after this callback returns, and
            // ContentThatRemovesItselfIsDeletedAfterItsCallback relies on that.
            getParentComponent()->removeChildComponent (this);
            closedFromOwnCallback = true;   // still alive here
        };
    }

    ~Panel() override { ++deletions; }

    int& deletions;
    juce::TextButton closeButton { "Close" };
    bool closedFromOwnCallback = false;
};

class PopupComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        popup = PopupComponent::getInstance();
        ASSERT_NE (popup, nullptr);
        window.setSize (800, 600);
        window.addChildComponent (popup);
        popup->setBounds (window.getLocalBounds());
    }

    void TearDown() override
    {
        PopupComponent::deleteInstance();
        zentrova::test::pumpMessages();
    }

    juce::Component window;
    PopupComponent* popup = nullptr;
    int deletions = 0;
};

TEST_F (PopupComponentTest, ShowsContentOverTheWholeWindow)
{
    auto* panel = new Panel (deletions);
    popup->show (std::unique_ptr<juce::Component> (panel));

    EXPECT_TRUE (popup->isVisible());
    EXPECT_EQ (popup->getContent(), panel);
    EXPECT_EQ (panel->getParentComponent(), popup);
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->getBounds(), window.getLocalBounds());
    EXPECT_EQ (PopupComponent::getInstance(), popup);

    popup->show (nullptr);
    EXPECT_EQ (popup->getContent(), panel) << "nothing given, nothing changes";
}

TEST_F (PopupComponentTest, ASecondContentReplacesTheFirstWhichIsDeletedOnce)
{
    int secondDeletions = 0;
    popup->show (std::make_unique<Panel> (deletions));
    popup->show (std::make_unique<Panel> (secondDeletions));

    // Deletion can happen later on the message thread, so the test waits for it and then pumps
    // once more to catch any second deletion.
    ASSERT_TRUE (waitUntil ([&] { return deletions == 1; }));
    zentrova::test::pumpMessages();
    EXPECT_EQ (deletions, 1);
    EXPECT_EQ (secondDeletions, 0);
    EXPECT_EQ (popup->getNumChildComponents(), 1);
    EXPECT_TRUE (popup->isVisible());
}

TEST_F (PopupComponentTest, CloseDeletesTheContentOnceAndHides)
{
    popup->show (std::make_unique<Panel> (deletions));
    popup->close();
    // A second close finds no content and must not delete anything again.
    popup->close();

    EXPECT_FALSE (popup->isVisible());
    EXPECT_EQ (popup->getContent(), nullptr);
    ASSERT_TRUE (waitUntil ([&] { return deletions == 1; }));
    zentrova::test::pumpMessages();
    EXPECT_EQ (deletions, 1);
}

TEST_F (PopupComponentTest, ContentThatRemovesItselfIsDeletedAfterItsCallback)
{
    auto* panel = new Panel (deletions);
    popup->show (std::unique_ptr<juce::Component> (panel));

    panel->closeButton.triggerClick();
    ASSERT_TRUE (waitUntil ([&] { return deletions == 1; }));

    EXPECT_FALSE (popup->isVisible());
    EXPECT_EQ (popup->getContent(), nullptr);
    zentrova::test::pumpMessages();
    EXPECT_EQ (deletions, 1);
}

TEST_F (PopupComponentTest, DeletingTheOverlayDeletesItsContentAndAFreshOneIsEmpty)
{
    popup->show (std::make_unique<Panel> (deletions));
    // The count is checked with no waiting, so deleting the overlay must delete its content at
    // once.
    PopupComponent::deleteInstance();
    EXPECT_EQ (deletions, 1);

    popup = PopupComponent::getInstance();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (popup->getContent(), nullptr);
    EXPECT_FALSE (popup->isVisible());
}
}
