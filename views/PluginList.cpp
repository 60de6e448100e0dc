/*
 * Keeps the list and its id set in step from assetChanged alone: each change of an asset asks
 * include again, and only a change in the answer moves the asset in or out, followed by
 * pluginAdded or pluginRemoved and then listChanged.
 */
#include "views/PluginList.h"

PluginList::PluginList (PluginManager& manager) : pluginManager (manager)
{
    pluginManager.addListener (this);
}

PluginList::~PluginList()
{
    pluginManager.removeListener (this);
}

int PluginList::indexOf (const juce::String& id) const
{
    for (int i = 0; i < plugins.size(); ++i)
        if (plugins.getReference (i)->getId() == id)
            return i;

    return -1;
}

void PluginList::assetChanged (std::shared_ptr<Plugin> plugin)
{
    if (plugin == nullptr)
        return;

    const auto& id = plugin->getId();
    // The id set answers membership without a search of the list; an asset that stays in or stays
    // out fires no callback at all.
    const auto held = heldIds.count (id) > 0;
    const auto accepted = include (plugin);

    if (accepted && ! held)
    {
        heldIds.insert (id);
        plugins.add (plugin);
        pluginAdded (plugin);
        listChanged();
    }
    else if (! accepted && held)
    {
        heldIds.erase (id);
        // The id set and the list agree again before the callbacks run, and the entries after the
        // removed one keep their order.
        const auto removed = plugins.removeAndReturn (indexOf (id));
        pluginRemoved (removed);
        listChanged();
    }
}
