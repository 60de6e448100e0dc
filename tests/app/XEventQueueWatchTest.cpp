#include "platform/XEventQueueWatch.h"
#include "tests/app/ProgramWindow.h"
#include "tests/support/TestEnvironment.h"
#include "tests/ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <unistd.h>

using zentrova::test::ProgramWindow;
using zentrova::test::waitUntil;

namespace
{
const juce::Rectangle<int> targetBounds { 100, 100, 200, 100 };

/** A native window of its own that counts the presses it hears. */
class ClickTarget : public juce::Component
{
public:
    ClickTarget()
    {
        setBounds (targetBounds);
        addToDesktop (0);
        setVisible (true);
    }

    ~ClickTarget() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::white);
        painted = true;
    }

    void mouseDown (const juce::MouseEvent&) override { ++presses; }

    bool painted = false;
    int presses = 0;
};
}

TEST (XEventQueueWatchTest, AClickThatTheFrameworksOwnRoundTripReadIntoXlibsQueueReachesTheWindow)
{
    zentrova::test::ignoreXErrors();
    const XEventQueueWatch watch;
    ClickTarget target;
    ProgramWindow window;
    ASSERT_TRUE (window.waitForWindow (::getpid(), zentrova::test::defaultWaitMs));
    ASSERT_TRUE (waitUntil ([&] { return target.painted; }));

    window.click (target.getLocalBounds().getCentre());
    // The framework asks the server where the pointer is, on its own connection: the click's events
    // come before the answer, and Xlib reads them into its queue on the way. The connection's socket
    // has nothing left to read, as after the framework's paints and syncs.
    juce::Desktop::getMousePosition();

    EXPECT_TRUE (waitUntil ([&] { return target.presses == 1; })) << "the click waits in Xlib's queue";
}
