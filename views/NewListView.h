#pragma once

#include "catalogue/ActiveHostProvider.h"
#include "catalogue/PluginManager.h"
#include "catalogue/WishlistManager.h"
#include "ui/BadgeManager.h"
#include "ui/FlatTextButton.h"
#include "views/ListElement.h"
#include "views/PluginList.h"
#include "views/PluginSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The store's browsing page: a three-column grid of asset tiles over the catalogue, in one of three
    modes (all assets, the wishlist, the playground category), filtered by the top bar's search box,
    in a fixed order, with a scroll bar, tag suggestions when a search finds nothing, and a status
    line with "Try again" for the empty, loading and offline cases. A fixed pool of tiles is re-bound
    to other assets as the user scrolls, so only the tiles in view exist and load pictures. */
class NewListView : public juce::Component,
                    public juce::Button::Listener,
                    public juce::ScrollBar::Listener,
                    public PluginList,
                    public PluginSelector,
                    public juce::TextEditor::Listener,
                    public WishlistManager::Listener
{
public:
    enum Mode
    {
        browse = 0,
        wishlist = 1,
        playground = 2
    };

    static constexpr int poolSize = 18;
    static constexpr int columns = 3;
    static constexpr int maxSuggestions = 5;
    static constexpr const char* playgroundCategory = "playground";

    /** The search box is the top bar's and stays the caller's; it may be null. */
    NewListView (juce::TextEditor* searchBox, PluginManager& catalogue, const ActiveHostProvider& host,
                 WishlistManager& wishlist, BadgeManager& badges);
    ~NewListView() override;

    void setMode (int newMode);
    int getMode() const { return mode; }
    /** Applies a filter text as it is; the search box hands in its text in lower case. */
    void setSearchText (const juce::String& text);

    /** Sorts the assets into the grid's order for the active host. */
    void sortPlugins();
    void updateStatus();
    void updateScrollRange();
    void layoutTiles();

    const juce::Array<std::shared_ptr<Plugin>>& getShownPlugins() const { return shownPlugins; }
    /** The filter's result while a search is applied, else the assets of the mode. */
    const juce::Array<std::shared_ptr<Plugin>>& getShownList() const;
    const juce::Label& getStatusLabel() const { return statusLabel; }
    juce::TextButton& getRetryButton() { return retryButton; }
    juce::ScrollBar& getScrollBar() { return scrollBar; }
    const juce::OwnedArray<ListElement>& getTiles() const { return tiles; }
    const juce::OwnedArray<FlatTextButton>& getSuggestions() const { return suggestions; }
    bool isLoading() const { return loading; }

    /** Pixel geometry of the grid for a view size. */
    struct Geometry
    {
        int tileWidth = 0;
        int tileHeight = 0;
        int pitch = 0;

        Geometry (int width, int height);
        bool isUsable() const { return tileWidth > 0 && tileHeight > 0; }
        int contentHeight (int count) const;
    };

    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void buttonClicked (juce::Button*) override;
    void scrollBarMoved (juce::ScrollBar*, double) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void wishlistChanged() override;
    bool include (const std::shared_ptr<Plugin>& plugin) override;
    void catalogueRequestStarted() override;
    void catalogueLoaded (bool ok) override;

private:
    /** Filters the mode's assets by the search text, then shows the outcome. */
    void applyFilter();
    void retry();
    void showSuggestions();
    void removeSuggestions();
    void fadeIn (juce::Component& component, double delayMs);
    void createTiles();
    int scrollOffset() const;
    juce::String boxText() const;

    juce::Array<std::shared_ptr<Plugin>> shownPlugins;
    int mode = browse;
    juce::Label statusLabel { "Loading...", "Loading..." };
    juce::TextButton retryButton { "Try again" };
    bool loading = false;
    juce::TextEditor* searchBox = nullptr;
    juce::String searchText;
    std::unique_ptr<juce::Array<std::shared_ptr<Plugin>>> filteredPlugins;
    juce::OwnedArray<ListElement> tiles;
    juce::ScrollBar scrollBar { true };
    juce::OwnedArray<FlatTextButton> suggestions;
    bool suggestionsShown = false;
    int laidOutHeight = 0;
    bool gridPainted = false;

    const ActiveHostProvider& host;
    WishlistManager& wishlistManager;
    BadgeManager& badges;

    JUCE_DECLARE_NON_COPYABLE (NewListView)
};
