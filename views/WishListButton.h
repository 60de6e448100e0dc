#pragma once

#include "catalogue/Plugin.h"
#include "catalogue/WishlistManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The heart of an asset's page header: puts the asset on the wishlist or takes it off, and is
    gone for assets the user owns, which also leave the wishlist. */
class WishListButton : public juce::Button,
                       public Plugin::Listener
{
public:
    static constexpr juce::uint8 restingAlpha = 0x80;

    WishListButton (std::shared_ptr<Plugin> plugin, WishlistManager& wishlist);
    ~WishListButton() override;

    /** Follows ownership and the wishlist. */
    void update();

    void clicked() override;

    void pluginChanged (Plugin*) override { update(); }
    void pluginUninstalled (Plugin*, Bundle*) override { update(); }
    void installStarted (Plugin*, Bundle*) override { update(); }
    void installFinished (Plugin*, Bundle*, juce::String) override { update(); }

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    std::shared_ptr<Plugin> plugin;
    WishlistManager& wishlist;

    JUCE_DECLARE_NON_COPYABLE (WishListButton)
};
