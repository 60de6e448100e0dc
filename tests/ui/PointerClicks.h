#pragma once

#include "tests/support/FocusWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zentrova::test
{
/** Clicks a component as the pointer does: it sits alone in a window of the test's (without a
    native window), whose peer takes each press and release and hands them to what lies under the
    point, mouse listeners included. Presses at one point count as a multi-click by the times the
    test gives them, not by how long the test took between them. */
class PointerClicks
{
public:
    /** Holds the component, at its size, until this is deleted. */
    explicit PointerClicks (juce::Component& component);
    ~PointerClicks();

    /** A left click in the middle of the component at this time, in milliseconds as
        Time::currentTimeMillis counts them. */
    void clickAt (juce::int64 timeMs);

    /** A time this far after an earlier click makes a multi-click with it, or none. */
    static juce::int64 withinDoubleClick() { return juce::MouseEvent::getDoubleClickTimeout() / 2; }
    static juce::int64 pastDoubleClick() { return juce::MouseEvent::getDoubleClickTimeout() * 10; }

private:
    FocusWindow window;
    juce::Component& component;

    JUCE_DECLARE_NON_COPYABLE (PointerClicks)
};
}
