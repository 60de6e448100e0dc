/*
 * Shows one catalogue asset as a button with its thumbnail, hover sprite, title and price.
 * Non-compact tiles add author and type labels and a buy strip that grows on hover when the asset
 * can be bought. setPlugin swaps the plugin listener, drops the old badge, refreshes the texts and
 * optionally loads images. The listeners then keep the texts and badge current. The destructor
 * cancels pending tweens, then unregisters, so neither the Tweener nor the listeners touch a
 * destroyed tile.
 */
#include "views/ListElement.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
constexpr int textLeft = 18;
constexpr int textRightGap = 30;
constexpr int titleOffset = 18;
constexpr int labelHeight = 25;
constexpr int detailRowHeight = 20;
constexpr int authorBottom = 35;
constexpr int typeBottom = 55;
constexpr int priceRightGap = 18;
constexpr int pictureOverlap = 10;
}

ListElement::Buy::Buy() : juce::Button ("buy")
{
    setOpaque (true);
    // The strip ignores clicks so they reach the tile.
    setInterceptsMouseClicks (false, false);
}

void ListElement::Buy::paintButton (juce::Graphics& g, bool, bool)
{
    g.setGradientFill (palette::makeAccentGradient ((float) getWidth()));
    g.fillAll();
}

ListElement::ListElement (bool isCompact, const ActiveHostProvider& hostToUse, BadgeManager& badgesToUse)
    : juce::Button ("test"),
      host (hostToUse),
      badges (badgesToUse),
      compact (isCompact),
      thumbnail (std::make_shared<WebImage>())
{
    thumbnail->setPlacement (juce::RectanglePlacement::fillDestination);
    thumbnail->setBackgroundColour (juce::Colour (thumbnailBackground));
    thumbnail->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (*thumbnail);

    sprite.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sprite);

    // Compact tiles get no buy strip. Their author and type labels are never added as children,
    // though resized still sizes them.
    if (! compact)
    {
        buyStrip = std::make_unique<Buy>();
        addAndMakeVisible (*buyStrip);
    }

    setUpLabel (titleLabel, titleHeight, false);
    setUpLabel (priceLabel, detailHeight, false);
    priceLabel.setJustificationType (juce::Justification::right);

    if (! compact)
    {
        setUpLabel (authorLabel, detailHeight, true);
        setUpLabel (typeLabel, detailHeight, true);
    }
}

ListElement::~ListElement()
{
    if (auto* tweener = Tweener::getCurrent())
    {
        tweener->removeTween (this);

        if (buyStrip != nullptr)
            tweener->removeTween (buyStrip.get());
    }

    // Also a tile bound to no asset has registered with the badges.
    badges.removeListener (this);

    if (plugin != nullptr)
    {
        plugin->removeListener (this);
        plugin.reset();
        setVisible (false);
        removeBadge();
    }
}

void ListElement::setUpLabel (juce::Label& label, float height, bool secondary)
{
    label.setFont (Fonts::regular (height, textKerning));
    label.setInterceptsMouseClicks (false, false);

    if (secondary)
        label.setColour (juce::Label::textColourId, juce::Colour (secondaryText));

    addAndMakeVisible (label);
}

void ListElement::setPlugin (std::shared_ptr<Plugin> newPlugin, bool withImages)
{
    // The same pointer, including null to null, changes nothing, so images are not reloaded.
    if (newPlugin == plugin)
        return;

    thumbnail->setBackgroundColour (juce::Colour (thumbnailBackground));

    if (plugin != nullptr)
    {
        plugin->removeListener (this);
        removeBadge();
    }

    plugin = std::move (newPlugin);

    if (plugin != nullptr)
        plugin->addListener (this);

    refreshTexts();

    if (withImages)
        loadImages();

    setVisible (true);
    // The tile registers with the badges even when the new plugin is null.
    badges.addListener (this);
    updateBadge();
    resized();
}

void ListElement::loadThumbnail()
{
    if (plugin != nullptr)
        thumbnail->setUrl (plugin->getThumbnail(), {});
}

void ListElement::loadImages()
{
    if (plugin == nullptr)
        return;

    loadThumbnail();
    sprite.setUrl (plugin->getSprite());
}

void ListElement::refreshTexts()
{
    if (plugin == nullptr)
        return;

    titleLabel.setText (plugin->getName(), juce::dontSendNotification);
    authorLabel.setText ("By: " + plugin->getAuthorName(), juce::dontSendNotification);
    typeLabel.setText (plugin->getTypeDisplay(), juce::dontSendNotification);

    const auto target = host.getActiveDeploymentTarget();
    auto price = plugin->getPriceText();

    // Installed wins over Purchased. Either replaces the price only when a bundle suits the active
    // target and version.
    if (plugin->getBestBundle (target, host.getActiveVersion()) != nullptr)
    {
        if (plugin->getInstalledBundle (target) != nullptr)
            price = "Installed";
        else if (plugin->isOwned())
            price = "Purchased";
    }

    priceLabel.setText (price, juce::dontSendNotification);
}

void ListElement::updateBadge()
{
    // A tile holds one badge at most, made from the first tag for which the manager creates one.
    // An existing badge stays until removeBadge.
    if (badge != nullptr || plugin == nullptr)
        return;

    for (const auto& tag : plugin->getTags())
    {
        if (auto made = badges.createBadge (tag))
        {
            badge = std::move (made);
            addAndMakeVisible (*badge);
            resized();
            return;
        }
    }
}

void ListElement::removeBadge()
{
    if (badge == nullptr)
        return;

    removeChildComponent (badge.get());
    badge.reset();
    resized();
}

void ListElement::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto textArea = compact ? compactTextArea : fullTextArea;

    // The title sits titleOffset below the top of the text area, whose height depends on compact.
    titleLabel.setBounds (textLeft, h - textArea + titleOffset, w - textRightGap, labelHeight);
    authorLabel.setBounds (textLeft, h - authorBottom, w - textRightGap, detailRowHeight);
    typeLabel.setBounds (textLeft, h - typeBottom, w - textRightGap, labelHeight);
    priceLabel.setBounds (0, h - authorBottom, w - priceRightGap, detailRowHeight);
    // The picture reaches pictureOverlap pixels down into the text area.
    thumbnail->setBounds (0, 0, w, h - textArea + pictureOverlap);
    sprite.setBounds (thumbnail->getBounds());

    if (buyStrip != nullptr)
        buyStrip->setBounds (0, h, w, 0);

    if (badge != nullptr)
        badge->setBounds (getLocalBounds());
}

void ListElement::paintButton (juce::Graphics& g, bool, bool)
{
    // A tile bound to no asset paints nothing.
    if (plugin == nullptr)
        return;

    const auto fill = compact ? compactFill : fullFill;
    g.setColour (juce::Colour (palette::strip));
    g.fillRect (0, getHeight() - fill, getWidth(), fill);
}

// This expects a bound plugin. mouseEnter calls it only after checking for one.
bool ListElement::canBeBought() const
{
    const auto target = host.getActiveDeploymentTarget();
    return plugin->getInstalledBundle (target) == nullptr
           && plugin->getBestBundle (target, host.getActiveVersion()) != nullptr;
}

void ListElement::tweenStrip (juce::Rectangle<int> target, double durationMs, Tweener::Easing easing)
{
    if (auto* tweener = Tweener::getCurrent())
        tweener->addTween (buyStrip.get(), target, 1.0f, durationMs, easing);
    else
        buyStrip->setBounds (target);
}

void ListElement::mouseEnter (const juce::MouseEvent& event)
{
    // A pointer that arrives while dragging leaves no hover state, sprite or strip.
    if (plugin == nullptr || event.mouseWasDraggedSinceMouseDown())
        return;

    juce::Button::mouseEnter (event);
    sprite.play();

    if (buyStrip != nullptr && canBeBought())
    {
        const auto top = getHeight() - stripTop;
        // The strip starts stripStartHeight high and grows downward to stripHeight from a fixed
        // top.
        buyStrip->setBounds (0, top, getWidth(), stripStartHeight);
        tweenStrip ({ 0, top, getWidth(), stripHeight }, stripInMs, Tweener::easeInOutQuint);
    }
}

void ListElement::mouseExit (const juce::MouseEvent& event)
{
    juce::Button::mouseExit (event);

    // The strip collapses to zero height at the same top, even if it never rose.
    if (buyStrip != nullptr)
        tweenStrip ({ 0, getHeight() - stripTop, getWidth(), 0 }, stripOutMs, Tweener::easeOutCirc);

    sprite.stop();
}

void ListElement::pluginChanged (Plugin*)
{
    // A plugin change refreshes only the texts, not the images or the badge.
    refreshTexts();
}

void ListElement::badgesChanged()
{
    updateBadge();
}
