#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace zentrova::test
{
/** The windows that the X server shows inside a window of the program, as the server has them
    (not as the framework's components think they are): every child window that is viewable and
    draws, in the window's coordinates. The framework's keyboard window, which draws nothing, is
    left out. */
std::vector<juce::Rectangle<int>> shownWindowsInside (unsigned long window);

/** The shown windows inside the top-level window of the component. */
std::vector<juce::Rectangle<int>> shownWindowsInside (const juce::Component& component);

/** The top-level windows that the X server shows, other than the top-level window of the
    component: every child of the root window that is viewable, draws and lies on the screen at
    least in part, in screen coordinates, whichever process made it. */
std::vector<juce::Rectangle<int>> shownTopLevelWindowsBesides (const juce::Component& component);

/** Whether a shown window inside the top-level window of the component covers any of the area,
    in that window's coordinates. */
bool coversAny (const juce::Component& component, juce::Rectangle<int> area);

/** The windows' bounds, for a test's failure message. */
juce::String boundsText (const std::vector<juce::Rectangle<int>>& windows);
}
