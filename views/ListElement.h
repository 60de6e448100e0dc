#pragma once

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/Plugin.h"
#include "ui/Badge.h"
#include "ui/BadgeManager.h"
#include "ui/SpriteImage.h"
#include "ui/Tweener.h"
#include "ui/WebImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** One asset tile: the picture (its thumbnail, an animated preview while hovered), the name, "By: "
    and the author, the type, the price or ownership word, a badge ribbon, and an orange strip that
    slides in on hover when the asset can be bought for the active host. Reusable: it can be bound
    to another asset at any time, so a grid keeps a fixed pool of tiles. A click picks the asset. */
class ListElement : public juce::Button,
                    public Plugin::Listener,
                    public BadgeManager::Listener
{
public:
    /** The hover strip: the accent gradient over its whole bounds. */
    class Buy : public juce::Button
    {
    public:
        Buy();
        void paintButton (juce::Graphics&, bool, bool) override;
    };

    static constexpr juce::uint32 thumbnailBackground = 0xff303030;
    static constexpr juce::uint32 secondaryText = 0xffadacb9;
    static constexpr float titleHeight = 16.0f;
    static constexpr float detailHeight = 12.0f;
    static constexpr float textKerning = 0.05f;
    static constexpr int compactTextArea = 53;
    static constexpr int fullTextArea = 100;
    static constexpr int compactFill = 43;
    static constexpr int fullFill = 90;
    static constexpr int stripTop = 90;
    static constexpr int stripStartHeight = 2;
    static constexpr int stripHeight = 37;
    static constexpr double stripInMs = 500.0;
    static constexpr double stripOutMs = 250.0;

    ListElement (bool compact, const ActiveHostProvider& host, BadgeManager& badges);
    ~ListElement() override;

    /** Binds the tile to the asset (or to none); the same asset again changes nothing. With images
        on, the thumbnail and the preview load. */
    void setPlugin (std::shared_ptr<Plugin> plugin, bool loadImages);
    const std::shared_ptr<Plugin>& getPlugin() const { return plugin; }

    void loadThumbnail();
    /** The thumbnail and the preview of the bound asset; what is loaded or loading already stays. */
    void loadImages();
    void refreshTexts();
    void updateBadge();
    void removeBadge();

    bool isCompact() const { return compact; }
    const juce::Label& getTitleLabel() const { return titleLabel; }
    const juce::Label& getAuthorLabel() const { return authorLabel; }
    const juce::Label& getTypeLabel() const { return typeLabel; }
    const juce::Label& getPriceLabel() const { return priceLabel; }
    WebImage& getThumbnail() { return *thumbnail; }
    SpriteImage& getSprite() { return sprite; }
    Buy* getBuyStrip() const { return buyStrip.get(); }
    const Badge* getBadge() const { return badge.get(); }

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    void pluginChanged (Plugin*) override;
    void badgesChanged() override;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    void setUpLabel (juce::Label& label, float height, bool secondary);
    bool canBeBought() const;
    void tweenStrip (juce::Rectangle<int> target, double durationMs, Tweener::Easing easing);

    const ActiveHostProvider& host;
    BadgeManager& badges;
    const bool compact;
    std::shared_ptr<WebImage> thumbnail;
    SpriteImage sprite;
    std::unique_ptr<Buy> buyStrip;
    juce::Label titleLabel, priceLabel, authorLabel, typeLabel;
    std::shared_ptr<Plugin> plugin;
    std::unique_ptr<Badge> badge;

    JUCE_DECLARE_NON_COPYABLE (ListElement)
};
