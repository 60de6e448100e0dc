#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <memory>

namespace zentrova::test
{
/** The main window of a started program on the test's own X server: the largest shown window that
    carries the program's process id, found again for each use, since the framework may replace a
    window while the program starts. Clicks are pointer events sent to that window, so neither the
    pointer nor a window manager takes part. */
class ProgramWindow
{
public:
    ProgramWindow();
    ~ProgramWindow();

    /** Waits until the process shows a window; false when none appeared within the time-out. */
    bool waitForWindow (pid_t pid, int timeoutMs);

    /** Waits until something was drawn at a point of the window, which is black until its first
        paint; false when nothing was within the time-out. */
    bool waitUntilPaintedAt (juce::Point<int> position, int timeoutMs);

    /** The window's size; empty when the program shows none. */
    juce::Rectangle<int> getBounds() const;

    /** A left click at a point in the window's own coordinates. */
    void click (juce::Point<int> position);

private:
    unsigned long findWindow() const;

    struct Connection;
    std::unique_ptr<Connection> connection;
    pid_t processId = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgramWindow)
};
}
