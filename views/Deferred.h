#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Runs the action on the next turn of the message loop unless the component is gone by then. A
    button's click that deletes the button itself (a panel's "Ok" or "Close") goes through here. */
inline void deferWhileAlive (juce::Component* component, std::function<void()> action)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (component), action = std::move (action)]
                                     {
                                         if (safe != nullptr)
                                             action();
                                     });
}
