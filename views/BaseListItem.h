#pragma once

#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "catalogue/Plugin.h"
#include "ui/BuyButton.h"
#include "ui/TryButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One asset as a row of the installed, purchased or updates list: its name, its installed version
    for the active host, and its buy and try buttons. */
class BaseListItem : public juce::Component
{
public:
    BaseListItem (std::shared_ptr<Plugin> asset, ApplicationManager& applications, OrderManager& orders);

    /** Makes the buy and the try button, once. */
    void addButtons();

    const std::shared_ptr<Plugin>& getAsset() const { return asset; }
    BuyButton* getBuyButton() const { return buyButton.get(); }
    TryButton* getTryButton() const { return tryButton.get(); }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    std::shared_ptr<Plugin> asset;
    ApplicationManager& applications;
    OrderManager& orders;
    std::unique_ptr<BuyButton> buyButton;
    std::unique_ptr<TryButton> tryButton;

    JUCE_DECLARE_NON_COPYABLE (BaseListItem)
};
