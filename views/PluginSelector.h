#pragma once

#include "catalogue/Plugin.h"

#include <juce_core/juce_core.h>

#include <memory>

/** The single path by which a view reports that the user picked an asset. */
class PluginSelector
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void pluginSelected (std::shared_ptr<Plugin>) {}
    };

    virtual ~PluginSelector() = default;

    void addListener (Listener* listener) { selectionListeners.add (listener); }
    void removeListener (Listener* listener) { selectionListeners.remove (listener); }

    /** Tells every listener, in registration order; a listener may remove itself meanwhile. */
    void selectPlugin (std::shared_ptr<Plugin> plugin)
    {
        selectionListeners.call ([&plugin] (Listener& l) { l.pluginSelected (plugin); });
    }

private:
    juce::ListenerList<Listener> selectionListeners;
};
