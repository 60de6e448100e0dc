// The framework's display and its X types come with the framework's X headers, in this file only:
// their macros clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/XEventQueueWatch.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlibint.h>

#include <array>
#include <atomic>

namespace
{
using WireToEvent = Bool (*) (Display*, XEvent*, xEvent*);

/** The first event type, a key press (the framework's headers take the name): types 0 and 1 are
    errors and replies, never queued. */
constexpr int firstEventType = KeyRelease - 1;
/** An event's type is the low seven bits of its first byte. */
constexpr int eventTypeCount = 128;
constexpr int eventTypeMask = eventTypeCount - 1;

std::array<WireToEvent, eventTypeCount> replaced {};
std::atomic<juce::AsyncUpdater*> current { nullptr };

/** Runs inside Xlib, on whichever thread read the event, with the display locked. */
Bool noteQueued (Display* display, XEvent* event, xEvent* wire)
{
    const auto queued = replaced[(size_t) (wire->u.u.type & eventTypeMask)] (display, event, wire);

    if (queued != False)
        if (auto* watch = current.load())
            watch->triggerAsyncUpdate();

    return queued;
}

Display* findFrameworkDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}
}

XEventQueueWatch::XEventQueueWatch() : display (findFrameworkDisplay())
{
    if (display == nullptr)
        return;

    const juce::XWindowSystemUtilities::ScopedXLock lock;
    jassert (current.load() == nullptr);
    current = this;

    for (int type = firstEventType; type < eventTypeCount; ++type)
        replaced[(size_t) type] = XESetWireToEvent (display, type, noteQueued);
}

XEventQueueWatch::~XEventQueueWatch()
{
    if (display == nullptr)
        return;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;

        // An extension that set its own conversion since keeps it.
        for (int type = firstEventType; type < eventTypeCount; ++type)
            if (const auto found = XESetWireToEvent (display, type, replaced[(size_t) type]); found != noteQueued)
                XESetWireToEvent (display, type, found);

        current = nullptr;
    }

    cancelPendingUpdate();
}

void XEventQueueWatch::handleAsyncUpdate()
{
    // The framework's reader takes every queued event, as it does when bytes arrive.
    if (XEventsQueued (display, QueuedAlready) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}
