#pragma once

#include <juce_graphics/juce_graphics.h>

#include <sys/types.h>

#include <memory>

namespace zentrova::test
{
/** The main window of a started program on the test's own X server: the largest shown window that
    carries the program's process id, found again for each use, since the framework may replace a
    window while the program starts. Clicks are input of the test's own display (XTest); no window
    manager takes part. */
class ProgramWindow
{
public:
    ProgramWindow();
    ~ProgramWindow();

    /** Waits until the process shows a window; false when none appeared within the time-out. */
    bool waitForWindow (pid_t pid, int timeoutMs);

    /** The colour shown at a point of the window; black where nothing was drawn yet. */
    juce::Colour getPixel (juce::Point<int> position) const;

    /** The window's size; empty when the program shows none. */
    juce::Rectangle<int> getBounds() const;

    /** A left click at a point in the window's own coordinates; the X server has taken it, and
        sent its events to the window's program, when this returns. */
    void click (juce::Point<int> position);

private:
    unsigned long findWindow() const;

    struct Connection;
    std::unique_ptr<Connection> connection;
    pid_t processId = -1;

    JUCE_DECLARE_NON_COPYABLE (ProgramWindow)
};
}
