#pragma once

#include <juce_core/juce_core.h>

#include <utility>

/** Holds the listeners of an object that announces events: each listener is added once, and one
    that removes itself while being called is skipped safely. Main thread only. */
template <typename ListenerType>
class EventBase
{
public:
    virtual ~EventBase() = default;

    void addListener (ListenerType* listener)
    {
        if (listener != nullptr)
            listeners.add (listener);
    }

    void removeListener (ListenerType* listener) { listeners.remove (listener); }

protected:
    template <typename Callback>
    void callListeners (Callback&& callback)
    {
        listeners.call (std::forward<Callback> (callback));
    }

private:
    juce::ListenerList<ListenerType> listeners;
};
