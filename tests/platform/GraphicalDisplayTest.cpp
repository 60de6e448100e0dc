#include "platform/GraphicalDisplay.h"

#include <gtest/gtest.h>

TEST (GraphicalDisplay, SaysWhyNoWindowCanBeShown)
{
    struct Case
    {
        const char* displayName;
        juce::String problem;
    };

    const Case cases[] = {
        { nullptr, "DISPLAY is not set" },
        { "", "DISPLAY is not set" },
        // Without a colon the name cannot be read: refused at once, nothing is asked of the network.
        { "no-colon", "cannot open display \"no-colon\"" },
        { "\xff\xfe", "cannot open display \"" + juce::String::charToString (0xff) + juce::String::charToString (0xfe) + "\"" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (GraphicalDisplay::findProblem (c.displayName), c.problem) << (c.displayName == nullptr ? "none" : c.displayName);
}
