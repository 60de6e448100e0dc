#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

/** The framework's embedding of a foreign window, kept after its view let it go until the framework
    can no longer call it, then deleted.

    The framework's XEmbedComponent answers each ConfigureNotify of the window it embeds with a call
    of its own that it queues on the message thread; deleted before that call ran, it would leave the
    call on a deleted object. A retired embedding leaves its view at once, so nothing of it shows.
    On the message thread, once the framework has handled every event that the server sent until
    then, it lets the window go, after which it queues no call any more, and is deleted behind every
    call it queued before.

    Embeddings still retiring when the framework shuts down are deleted with its other objects of
    the kind, before its display closes: the framework runs no queued call after that. */
class RetiredEmbedding : private juce::DeletedAtShutdown
{
public:
    /** Takes the embedding out of its view and deletes it when it is safe; on the message thread. */
    static void retire (std::unique_ptr<juce::XEmbedComponent> embedding);

    /** How many embeddings are still retiring: until none is, the framework may still have calls
        of theirs queued. On the message thread. */
    static int countRetiring();

    ~RetiredEmbedding() override;

private:
    explicit RetiredEmbedding (std::unique_ptr<juce::XEmbedComponent> retiredEmbedding);

    void queue (void (RetiredEmbedding::*step)());
    void letTheWindowGo();
    void remove();

    std::unique_ptr<juce::XEmbedComponent> embedding;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RetiredEmbedding)
    JUCE_DECLARE_NON_COPYABLE (RetiredEmbedding)
};
