#pragma once

#include "catalogue/Plugin.h"

#include <algorithm>
#include <memory>
#include <vector>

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

    /** A listener is held once. */
    void addListener (Listener* listener)
    {
        if (listener != nullptr && ! isRegistered (listener))
            selectionListeners.push_back (listener);
    }

    void removeListener (Listener* listener)
    {
        selectionListeners.erase (std::remove (selectionListeners.begin(), selectionListeners.end(), listener),
                                  selectionListeners.end());
    }

    /** Tells every listener in the order they registered (the framework's listener list calls the
        last first); a listener may remove itself or another one meanwhile. */
    void selectPlugin (std::shared_ptr<Plugin> plugin)
    {
        const auto snapshot = selectionListeners;

        for (auto* listener : snapshot)
            if (isRegistered (listener))
                listener->pluginSelected (plugin);
    }

private:
    bool isRegistered (Listener* listener) const
    {
        return std::find (selectionListeners.begin(), selectionListeners.end(), listener) != selectionListeners.end();
    }

    std::vector<Listener*> selectionListeners;
};
