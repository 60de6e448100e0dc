// The framework's display and its X types come with the framework's X headers, in this file only:
// their macros clash with names elsewhere.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/RetiredEmbedding.h"

#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
int retiring = 0;

/** Has the framework's reader handle every event that the server sent until now, as it does when
    its connection has bytes to read. */
void handleEventsSentSoFar()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr)
        return;

    {
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (ConnectionNumber (display));
}
}

void RetiredEmbedding::retire (std::unique_ptr<juce::XEmbedComponent> embedding)
{
    if (embedding == nullptr)
        return;

    // Out of the view, its host window leaves the view's native window and hides, the foreign
    // window inside it: the framework's calls have nothing to move any more.
    if (auto* view = embedding->getParentComponent())
        view->removeChildComponent (embedding.get());

    (new RetiredEmbedding (std::move (embedding)))->queue (&RetiredEmbedding::letTheWindowGo);
}

RetiredEmbedding::RetiredEmbedding (std::unique_ptr<juce::XEmbedComponent> retiredEmbedding)
    : embedding (std::move (retiredEmbedding))
{
    ++retiring;
}

RetiredEmbedding::~RetiredEmbedding()
{
    --retiring;
}

int RetiredEmbedding::countRetiring()
{
    return retiring;
}

void RetiredEmbedding::queue (void (RetiredEmbedding::*step)())
{
    juce::MessageManager::callAsync ([retired = juce::WeakReference<RetiredEmbedding> (this), step]
    {
        if (auto* stillRetiring = retired.get())
            (stillRetiring->*step)();
    });
}

void RetiredEmbedding::letTheWindowGo()
{
    // The embedding takes a window in on the notice that one went into its host; the notice of its
    // own start, handled after the window left, would hand the window back. Handled first, while
    // the embedding holds the window, it changes nothing, and once let go the window stays gone.
    handleEventsSentSoFar();
    embedding->removeClient();
    queue (&RetiredEmbedding::remove);
}

void RetiredEmbedding::remove()
{
    delete this;
}
