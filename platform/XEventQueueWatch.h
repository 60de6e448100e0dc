#pragma once

#include <juce_events/juce_events.h>

struct _XDisplay;

/** Has the framework handle every X event that reaches its display connection, also those that
    wait in Xlib's queue.

    The framework reads its connection's events only when the connection's socket has bytes to
    read. Its own calls that wait for the server (a sync, a paint's completion check, a reply) read
    the events that came before into Xlib's queue, where they wait, unseen, until more bytes arrive:
    a click just after the first paint could wait for seconds, or until the pointer moved. The watch
    hears of each event that Xlib queues and has the framework's reader take the queue on the
    message thread.

    One at a time, made and deleted on the message thread while the framework's display is open;
    without a display it does nothing. */
class XEventQueueWatch : private juce::AsyncUpdater
{
public:
    XEventQueueWatch();
    ~XEventQueueWatch() override;

private:
    void handleAsyncUpdate() override;

    _XDisplay* const display;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueWatch)
};
