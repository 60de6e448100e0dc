#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

namespace zentrova::test
{
/** The top-level window of a started program on the test's own X server, found by the process id
    that the framework puts on it. Clicks are button events sent to that window, so neither the
    pointer nor a window manager takes part. */
class ProgramWindow
{
public:
    ProgramWindow();
    ~ProgramWindow();

    /** Waits until the process shows a window; false when none appeared within the time-out. */
    bool waitForWindow (pid_t pid, int timeoutMs);

    /** The window's size; empty before a window was found. */
    juce::Rectangle<int> getBounds() const;

    /** A left click at a point in the window's own coordinates. */
    void click (juce::Point<int> position);

private:
    unsigned long findWindow (pid_t pid) const;

    struct Connection;
    std::unique_ptr<Connection> connection;
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (ProgramWindow)
};
}
