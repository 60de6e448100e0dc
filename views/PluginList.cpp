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

    const auto index = indexOf (plugin->getId());
    const auto accepted = include (plugin);

    if (accepted && index < 0)
    {
        plugins.add (plugin);
        pluginAdded (plugin);
        listChanged();
    }
    else if (! accepted && index >= 0)
    {
        const auto removed = plugins.removeAndReturn (index);
        pluginRemoved (removed);
        listChanged();
    }
}
