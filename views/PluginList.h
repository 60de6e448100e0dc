#pragma once

#include "catalogue/PluginManager.h"

#include <memory>
#include <unordered_set>

/** Keeps a view's own set of assets in step with the catalogue: whenever an asset changes, the owner
    says whether it belongs to the view and the list takes it in or lets it go. An asset is held at
    most once, by its id, in the order in which it was first accepted. Main thread only. */
class PluginList : public PluginManager::Listener
{
public:
    explicit PluginList (PluginManager& manager);
    ~PluginList() override;

    const juce::Array<std::shared_ptr<Plugin>>& getPlugins() const { return plugins; }

    void assetAdded (std::shared_ptr<Plugin>) override {}
    void assetsAdded (juce::Array<std::shared_ptr<Plugin>>) override {}
    void assetChanged (std::shared_ptr<Plugin> plugin) override;

    /** Called once after every addition or removal. */
    virtual void listChanged() {}
    /** The owner's membership rule; none by default. */
    virtual bool include (const std::shared_ptr<Plugin>&) { return false; }
    virtual void pluginAdded (const std::shared_ptr<Plugin>&) {}
    virtual void pluginRemoved (const std::shared_ptr<Plugin>&) {}

protected:
    PluginManager& pluginManager;
    juce::Array<std::shared_ptr<Plugin>> plugins;

private:
    int indexOf (const juce::String& id) const;

    /** The ids in the list: the whole catalogue passes by while it loads, and a search through the
        list for each asset would make loading slow in the square of its size. */
    std::unordered_set<juce::String> heldIds;

    JUCE_DECLARE_NON_COPYABLE (PluginList)
};
