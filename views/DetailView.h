#pragma once

#include "catalogue/OrderManager.h"
#include "catalogue/OrderManagerListener.h"
#include "catalogue/Plugin.h"
#include "catalogue/PluginManager.h"
#include "catalogue/Rating.h"
#include "service/Request.h"
#include "ui/BadgeManager.h"
#include "ui/BuyButton.h"
#include "ui/FlatTextButton.h"
#include "ui/HideScrollbarViewport.h"
#include "ui/Icon.h"
#include "ui/TryButton.h"
#include "views/ImageSlider.h"
#include "views/ListElement.h"
#include "views/PluginSelector.h"
#include "views/RatingView.h"
#include "views/SimpleText.h"
#include "views/WishListButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ApplicationManager;
class User;
class WishlistManager;

/** The page of one asset: header with buy, try and wishlist, media slider, description, details
    table, tag links, related assets, the users' comments and, for an owned asset without a review,
    the comment form. Related assets the user picks are reported as selections. */
class DetailView : public juce::Component,
                   public juce::Button::Listener,
                   public PluginSelector,
                   public PluginManager::Listener,
                   public Request::Listener,
                   public Plugin::Listener,
                   public OrderManagerListener
{
public:
    /** A section heading over a thin line. */
    class SubElement : public juce::Component
    {
    public:
        explicit SubElement (const juce::String& title);
        void paint (juce::Graphics& g) override;
        const juce::String& getTitle() const { return title; }

    private:
        juce::String title;
    };

    /** One label over its value in the details table. */
    class DetailElement : public juce::Component
    {
    public:
        DetailElement (const juce::String& label, const juce::String& value);
        void paint (juce::Graphics& g) override;
        const juce::String& getLabel() const { return label; }
        const juce::String& getValue() const { return value; }

    private:
        juce::String label, value;
    };

    /** One user's review: name, age and the review text. */
    class Comment : public juce::Component
    {
    public:
        Comment (std::shared_ptr<Rating> rating, double ageSeconds);
        void paint (juce::Graphics& g) override;
        void resized() override;
        int getTextHeight() const;
        juce::TextEditor& getEditor() { return editor; }
        const Rating& getRating() const { return *rating; }
        juce::String getAgeText() const;

    private:
        std::shared_ptr<Rating> rating;
        double ageSeconds;
        juce::TextEditor editor;
    };

    /** The narrowest page the main window leaves for it; its header holds the name, the creator
        link, the heart and the buttons side by side from this width up. */
    static constexpr int minimumWidth = 660;
    /** The creator link gives way to the name down to this width ("by:" and the first letters of
        the creator), then the name gives way too. */
    static constexpr int minimumCreatorWidth = 90;
    static constexpr int sideMargin = 50;
    static constexpr int rightMargin = 100;
    static constexpr int sliderTop = 100;
    /** Below the picture: the thumbnail strip and the space around it. */
    static constexpr int sliderExtraHeight = 90;
    static constexpr int headingHeight = 50;
    static constexpr int numRelated = 3;
    static constexpr int backIconIndex = 10;
    static constexpr const char* descriptionTitle = "Description";
    static constexpr const char* detailsTitle = "Details";
    static constexpr const char* relatedTitle = "Related plugins";
    static constexpr const char* commentsTitle = "Comments";

    DetailView (std::shared_ptr<Plugin> asset, std::shared_ptr<PluginManager> plugins, ApplicationManager& applications,
                std::shared_ptr<User> user, std::shared_ptr<WishlistManager> wishlist, BadgeManager& badges,
                OrderManager& orders);
    ~DetailView() override;

    std::shared_ptr<Plugin> getPlugin() const { return plugin; }
    std::function<void()> onBack;

    /** Where the media area lies in a page of the given width, in the page's scrolled content. */
    static juce::Rectangle<int> getSliderBounds (int width);

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void relatedAssetsLoadedFor (const juce::String& assetId, juce::StringArray ids) override;
    void requestFinished (std::shared_ptr<Request>, std::shared_ptr<Response>) override;
    void orderChanged (std::shared_ptr<Order> order, std::shared_ptr<Order> previous) override;

    void pluginChanged (Plugin*) override { updateRatingView(); }
    void pluginUninstalled (Plugin*, Bundle*) override { updateRatingView(); }
    void installStarted (Plugin*, Bundle*) override { updateRatingView(); }
    void installFinished (Plugin*, Bundle*, juce::String) override { updateRatingView(); }

    void updateRatingView();

    juce::TextButton& getBackButton() { return backButton; }
    const juce::Label& getTitleLabel() const { return titleLabel; }
    FlatTextButton& getCreatorLink() { return *creatorLink; }
    const juce::OwnedArray<FlatTextButton>& getTagLinks() const { return tagLinks; }
    const juce::OwnedArray<DetailElement>& getDetailRows() const { return detailRows; }
    const juce::OwnedArray<Comment>& getComments() const { return comments; }
    const juce::OwnedArray<ListElement>& getRelatedTiles() const { return relatedTiles; }
    const juce::OwnedArray<SubElement>& getSections() const { return sections; }
    RatingView* getRatingView() const { return ratingView.get(); }
    ImageSlider& getSlider() { return slider; }
    BuyButton& getBuyButton() { return buyButton; }
    TryButton& getTryButton() { return tryButton; }
    WishListButton& getHeart() { return heart; }
    SimpleText& getDescription() { return description; }
    juce::Component& getContent() { return content; }
    juce::Viewport& getViewport() { return viewport; }
    bool hasRelatedAssets() const { return hasRelated; }
    bool isLoadingRatings() const { return ratingsRequest != nullptr; }

private:
    void buildDetailRows();
    void buildTagLinks();
    void showRatings (const juce::var& json);
    void layOutHeader();
    void layOutNameAndCreator (int right);
    int layOutDetails (int top);
    int layOutTags (int top);
    int layOutRelated (int top);
    int layOutComments (int top);
    juce::Rectangle<int> heading (int y) const;

    std::shared_ptr<Plugin> plugin;
    std::shared_ptr<PluginManager> plugins;
    ApplicationManager& applications;
    std::shared_ptr<User> user;
    OrderManager& orders;

    juce::Array<std::shared_ptr<Rating>> ratings;
    std::shared_ptr<Request> ratingsRequest;
    std::unique_ptr<RatingView> ratingView;

    juce::Component content;
    HideScrollbarViewport viewport;
    ImageSlider slider;
    Icon backIcon { backIconIndex };
    juce::TextButton backButton;
    WishListButton heart;
    std::unique_ptr<FlatTextButton> creatorLink;
    int titleWidth = 0;
    juce::OwnedArray<FlatTextButton> tagLinks;
    SimpleText description;
    juce::Label titleLabel;
    BuyButton buyButton;
    TryButton tryButton;
    juce::OwnedArray<ListElement> relatedTiles;
    juce::OwnedArray<DetailElement> detailRows;
    juce::OwnedArray<SubElement> sections;
    juce::OwnedArray<Comment> comments;
    bool hasRelated = false;

    JUCE_DECLARE_NON_COPYABLE (DetailView)
};
