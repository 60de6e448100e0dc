#pragma once

#include <juce_core/juce_core.h>

/** Whether the X display that the framework will use can be opened. Without one the framework
    goes on all the same and crashes at the first window it places, so the program asks first. */
class GraphicalDisplay
{
public:
    static constexpr const char* variable = "DISPLAY";

    /** Why no window can be shown on the display that DISPLAY names; empty when it opens. */
    static juce::String findProblem();

    /** The same for a display name, as DISPLAY holds it; none or an empty one is not set. */
    static juce::String findProblem (const char* displayName);
};
