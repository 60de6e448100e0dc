/*
 * Paints one asset row and owns its buy and try buttons, which exist only after addButtons is
 * called; resized places them only once they exist.
 */
#include "views/BaseListItem.h"

#include "catalogue/Bundle.h"
#include "views/RowPainter.h"

namespace
{
constexpr int buyRight = 140, buyY = 12, buyWidth = 90, buyHeight = 35;
constexpr int tryLeftOfBuy = 100, tryY = 15, tryWidth = 80, tryHeight = 30;
}

BaseListItem::BaseListItem (std::shared_ptr<Plugin> plugin, ApplicationManager& applicationManager, OrderManager& orderManager)
    : asset (std::move (plugin)), applications (applicationManager), orders (orderManager)
{
    setRepaintsOnMouseActivity (true);
}

void BaseListItem::addButtons()
{
    // The buy button stands for both buttons, so a second call does nothing.
    if (buyButton != nullptr)
        return;

    buyButton = std::make_unique<BuyButton> (asset, applications, orders);
    tryButton = std::make_unique<TryButton> (asset, applications);
    addAndMakeVisible (*buyButton);
    addAndMakeVisible (*tryButton);
    // Lays the new buttons out at once instead of waiting for the next resize.
    resized();
}

void BaseListItem::resized()
{
    if (buyButton == nullptr)
        return;

    buyButton->setBounds (getWidth() - buyRight, buyY, buyWidth, buyHeight);
    // The try button is placed relative to the buy button: at width 700 the buy button starts at
    // 560 and the try button spans 460 to 540, leaving a 20 px gap.
    tryButton->setBounds (buyButton->getX() - tryLeftOfBuy, tryY, tryWidth, tryHeight);
}

void BaseListItem::paint (juce::Graphics& g)
{
    // The version shown is that of the bundle installed for the active deployment target; with
    // none installed, the row shows no version.
    const auto installed = asset->getInstalledBundle (applications.getActiveDeploymentTarget());
    rowpainter::paintRow (g, getWidth(), getHeight(), asset->getName(), isMouseOver(),
                          installed != nullptr ? versionToString (installed->getVersion()) : juce::String());
}
