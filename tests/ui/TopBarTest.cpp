/*
 * Tests the top bar's search box and the grey completion box layered behind it. A fake
 * autocomplete route returns three words. The fixture puts the bar in a focusable window and
 * drives a Tweener from a hand-moved clock, so fades advance only when a test moves it. A listener
 * that stands in for the catalogue list records every text change. The helpers type into the box
 * or press keys, then wait or pump messages so the listeners have caught up before a test checks
 * anything.
 */
#include "service/ServiceConfig.h"
#include "tests/support/FakeServer.h"
#include "tests/support/FocusWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/TopBar.h"
#include "ui/Tweener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
using zentrova::test::FakeReply;
using zentrova::test::FakeServer;
using zentrova::test::waitUntil;

/** Stands in for the catalogue list, which filters on every change of the box. */
class FilterListener : public juce::TextEditor::Listener
{
public:
    // Records the text at each change, so tests can wait on the count and read the latest filter.
    void textEditorTextChanged (juce::TextEditor& editor) override { filters.add (editor.getText()); }
    juce::StringArray filters;
};

class TopBarTest : public zentrova::test::LookAndFeelTest
{
protected:
    void SetUp() override
    {
        LookAndFeelTest::SetUp();
        // The word list the completion draws from.
        server.on ("GET", "/v1/autocomplete", FakeReply::json (R"(["glitch", "glow", "kaleidoscope"])"));
        // Set before reloadFromEnvironment reads it.
        setenv ("ZENTROVA_API_URL", server.url().c_str(), 1);
        ServiceConfig::reloadFromEnvironment();
        // Makes the fixture's tweener, running on the fake clock, the current one.
        Tweener::setCurrent (&tweener);

        window.setSize (1000, 70);
        topBar = std::make_unique<TopBar>();
        window.addAndMakeVisible (*topBar);
        topBar->setBounds (window.getLocalBounds());
        topBar->getSearchBox().addListener (&filter);

        // Waits for the bar's single word-list request to reach the server.
        ASSERT_TRUE (waitUntil ([&] { return server.requestCount() == 1; }));
        // Clears the box and retypes "gl" until the reply has been taken in and completes to
        // "glitch". type({}) makes each pass start from an empty box.
        ASSERT_TRUE (waitUntil ([&]
        {
            type ({});
            return completionOf ("gl") == "glitch";
        }));
    }

    void TearDown() override
    {
        // Detaches the listener before the box it listens to is destroyed.
        topBar->getSearchBox().removeListener (&filter);
        topBar.reset();
        // Clears the current tweener before the fixture's tweener member goes away.
        Tweener::setCurrent (nullptr);
        LookAndFeelTest::TearDown();
    }

    /** Types into an empty box and waits for the box to settle. */
    juce::String completionOf (const juce::String& typed)
    {
        type (typed);
        return topBar->getCompletionBox().getText();
    }

    /** Replaces the box's text as typing does and waits until its listeners have heard of it. */
    void type (const juce::String& typed)
    {
        auto& box = topBar->getSearchBox();

        // Setting the same text would bring the listener no change, and the wait below would time
        // out.
        if (box.getText() == typed)
            return;

        const auto heard = filter.filters.size();
        box.setText (typed, true);
        // Waits for the change to reach the listener, then pumps any pending messages.
        ASSERT_TRUE (waitUntil ([&] { return filter.filters.size() > heard; }));
        zentrova::test::pumpMessages();
    }

    void press (int key)
    {
        // Calls keyPressed directly, so no key event has to travel through focus.
        topBar->getSearchBox().keyPressed (juce::KeyPress (key));
        zentrova::test::pumpMessages();
    }

    void settleFades()
    {
        // A full second on the fake clock, far past the fade these tests see reach half-way at 50
        // ms.
        now += 1000.0;
        tweener.update();
    }

    FakeServer server;
    double now = 0.0;
    // Declared after now, which its clock lambda reads.
    Tweener tweener { [this] { return now; } };
    zentrova::test::FocusWindow window;
    std::unique_ptr<TopBar> topBar;
    FilterListener filter;
};

TEST_F (TopBarTest, BoxesAndTheirLook)
{
    auto& search = topBar->getSearchBox();
    auto& completion = topBar->getCompletionBox();

    EXPECT_EQ (search.getTextToShowWhenEmpty(), "Search for effects, suppliers and more...");
    EXPECT_EQ (search.findColour (juce::TextEditor::textColourId).getARGB(), 0xfff9a85fu);
    EXPECT_EQ (completion.findColour (juce::TextEditor::textColourId).getARGB(), 0xff808080u);
    // A fully transparent search background lets the completion box behind it show through.
    EXPECT_EQ (search.findColour (juce::TextEditor::backgroundColourId).getARGB(), 0u);
    EXPECT_FALSE (completion.isEnabled());
    EXPECT_EQ (search.getBounds(), juce::Rectangle<int> (56, 22, 580, 25));
    EXPECT_EQ (completion.getBounds(), search.getBounds());
    // The completion box belongs to the top bar, shares the search box's bounds and sits earlier
    // in the child order, so it is drawn behind.
    EXPECT_LT (window.getIndexOfChildComponent (&completion), 0) << "not a child of the window";
    EXPECT_LT (topBar->getIndexOfChildComponent (&completion), topBar->getIndexOfChildComponent (&search)) << "behind";
    EXPECT_TRUE (topBar->isOpaque());
}

TEST_F (TopBarTest, TypingShowsTheCompletionAndEnterTakesIt)
{
    type ({});
    EXPECT_EQ (completionOf ("kal"), "kaleidoscope");
    // Enter replaces "kal" with the completion, which reaches the listener as a new filter.
    press (juce::KeyPress::returnKey);

    ASSERT_TRUE (waitUntil ([&] { return filter.filters[filter.filters.size() - 1] == "kaleidoscope"; }));
    EXPECT_EQ (topBar->getSearchBox().getText(), "kaleidoscope");
}

TEST_F (TopBarTest, EnterChangesNothingForAWholeWordOrWithoutACompletion)
{
    // "glow" is already a whole word, "zebra" has no completion, and "GL" matches no lower-case
    // word.
    for (const auto* typed : { "glow", "zebra", "GL" })
    {
        type ({});
        type (typed);
        const auto changesBefore = filter.filters.size();
        press (juce::KeyPress::returnKey);
        // Expected to time out. Enter should cause no change, and the 200 ms wait gives a change
        // time to show up.
        waitUntil ([&] { return filter.filters.size() > changesBefore; }, 200);

        EXPECT_EQ (topBar->getSearchBox().getText(), typed) << "completion is case-sensitive, and typed text stays";
        EXPECT_EQ (filter.filters.size(), changesBefore) << typed;
    }
}

TEST_F (TopBarTest, ClearIconFadesInBesideTheLongerTextAndOut)
{
    type ({});
    settleFades();
    EXPECT_FLOAT_EQ (topBar->getClearIcon().getAlpha(), 0.0f);

    type ("gl");
    const auto font = topBar->getSearchBox().getFont();
    // The icon sits beside the completion "glitch", the longer of the typed and completed texts,
    // 66 pixels past its measured width.
    const auto expectedX = (int) std::ceil (font.getStringWidthFloat ("glitch")) + 66;
    EXPECT_EQ (topBar->getClearIcon().getBounds(), juce::Rectangle<int> (expectedX, 25, 32, 26));

    // Alpha is half-way at 50 ms on the fake clock, so the fade-in lasts about 100 ms.
    now += 50.0;
    tweener.update();
    EXPECT_NEAR (topBar->getClearIcon().getAlpha(), 0.5f, 0.02f);
    settleFades();
    EXPECT_FLOAT_EQ (topBar->getClearIcon().getAlpha(), 1.0f);

    topBar->setBounds (0, 0, 900, 70);
    EXPECT_EQ (topBar->getClearIcon().getX(), expectedX) << "a new layout keeps the icon beside the text";

    type ({});
    // 101 ms is just past the fade-out, which brings the alpha to zero.
    now += 101.0;
    tweener.update();
    EXPECT_FLOAT_EQ (topBar->getClearIcon().getAlpha(), 0.0f);
}

TEST_F (TopBarTest, ClickingTheClearIconEmptiesTheBox)
{
    type ("glow");
    auto& icon = topBar->getClearIcon();
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    // A mouse-up whose event component and originator are both the icon, as a click on the icon
    // would deliver it.
    const juce::MouseEvent release (mouse, { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &icon, &icon,
                                    juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
    topBar->mouseUp (release);

    ASSERT_TRUE (waitUntil ([&] { return filter.filters[filter.filters.size() - 1].isEmpty(); }));
    EXPECT_TRUE (topBar->getSearchBox().isEmpty());
    EXPECT_TRUE (topBar->getCompletionBox().isEmpty());

    const juce::MouseEvent elsewhere (mouse, { 5.0f, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, topBar.get(), topBar.get(),
                                      juce::Time::getCurrentTime(), { 5.0f, 5.0f }, juce::Time::getCurrentTime(), 1, false);
    type ("glow");
    // The same mouse-up with the bar itself as origin must leave the text alone.
    topBar->mouseUp (elsewhere);
    zentrova::test::pumpMessages();
    EXPECT_EQ (topBar->getSearchBox().getText(), "glow");
}

TEST_F (TopBarTest, EscapeEmptiesBothBoxesAndHandsFocusToTheWindow)
{
    // Showing the window lets the search box take real keyboard focus.
    window.show();
    type ("gl");
    topBar->getSearchBox().grabKeyboardFocus();
    ASSERT_TRUE (topBar->getSearchBox().hasKeyboardFocus (false));

    press (juce::KeyPress::escapeKey);
    ASSERT_TRUE (waitUntil ([&] { return filter.filters[filter.filters.size() - 1].isEmpty(); }));

    EXPECT_TRUE (topBar->getSearchBox().isEmpty());
    EXPECT_TRUE (topBar->getCompletionBox().isEmpty());
    // Escape hands focus to the window rather than only taking it from the box.
    EXPECT_TRUE (window.hasKeyboardFocus (false));
    EXPECT_FALSE (topBar->getSearchBox().hasKeyboardFocus (false));
}

TEST_F (TopBarTest, DrawsTheStripSeparatorAndSearchIcon)
{
    type ({});
    const auto picture = zentrova::test::render (*topBar);

    EXPECT_EQ (picture.getPixelAt (500, 5).getARGB(), 0xff292929u);
    EXPECT_EQ (picture.getPixelAt (0, 35).getARGB(), 0xff363636u);
    EXPECT_EQ (picture.getPixelAt (0, 5).getARGB(), 0xff292929u);
    // The magnifying-glass region must hold more than ten bright pixels.
    EXPECT_GT (zentrova::test::countPixels (picture, [] (juce::Colour c) { return c.getBrightness() > 0.9f; },
                                            { 26, 25, 31, 26 }), 10) << "magnifying glass";
}
}
