/*
 * Keeps the catalogue's sorted assets, the mode's subset in shownPlugins and an optional search
 * result; getShownList returns the search result when there is one, else the subset. Mode,
 * wishlist and catalogue changes pass through setMode, and search text passes through applyFilter;
 * both end in updateScrollRange, layoutTiles and updateStatus. The scroll bar's range is the only
 * scroll state: layoutTiles turns it into a pixel offset and binds the fixed tile pool to the
 * assets around it.
 */
#include "views/NewListView.h"

#include "ui/Fonts.h"
#include "ui/Tweener.h"
#include "views/CatalogueOrder.h"
#include "views/CatalogueSearch.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int horizontalMargin = 180;
constexpr int verticalMargin = 185;
constexpr int gap = 30;
constexpr int gridLeft = 60;
constexpr int gridTop = 50;
constexpr int contentExtra = 100;
constexpr int scrollBarWidth = 10;
constexpr int retryWidth = 80;
constexpr int retryHeight = 30;
constexpr int retryBelowCentre = 25;
constexpr int statusBottomGap = 100;
constexpr float statusHeight = 18.0f;
constexpr float statusKerning = 0.03f;
constexpr double fadeMs = 500.0;
constexpr double statusDelayMs = 1500.0;
constexpr double tileDelayStepMs = 100.0;
constexpr double tileDelayLeadMs = 300.0;
constexpr double wheelFactor = 0.5;
constexpr int minSearchLength = 2;
constexpr int suggestionFontHeight = 18;
constexpr int suggestionPitch = 30;
constexpr int suggestionAbove = 30;
constexpr int suggestionHeight = 25;
constexpr int scrollRowsThreshold = 3;

constexpr const char* wishlistEmptyText = "Nothing on your Wishlist. Browse plugins to add them here.";
constexpr const char* playgroundEmptyText = "No plugins yet, check back later.";
constexpr const char* loadingText = "Loading...";
constexpr const char* offlineText = "Failed to connect to server. Are you online?";

// Rows needed for count assets, rounded up: 7 assets give (7 + 2) / 3 = 3 rows, and 0 give 0.
int rowsFor (int count)
{
    return (count + NewListView::columns - 1) / NewListView::columns;
}
}

// Both sides are divided by columns once the margins are taken off: a 1080 x 785 view gives 300 x
// 200 tiles and a pitch of 230. Small views give sizes that isUsable rejects.
NewListView::Geometry::Geometry (int width, int height)
    : tileWidth ((width - horizontalMargin) / columns),
      tileHeight ((height - verticalMargin) / columns),
      pitch (tileHeight + gap)
{
}

// Full rows times the pitch plus a fixed tail: 7 assets at pitch 230 need 3 * 230 + 100 = 790
// pixels.
int NewListView::Geometry::contentHeight (int count) const
{
    return rowsFor (count) * pitch + contentExtra;
}

NewListView::NewListView (juce::TextEditor* box, PluginManager& catalogue, const ActiveHostProvider& hostToUse,
                          WishlistManager& wishlistToUse, BadgeManager& badgesToUse)
    : PluginList (catalogue),
      searchBox (box),
      host (hostToUse),
      wishlistManager (wishlistToUse),
      badges (badgesToUse)
{
    statusLabel.setFont (Fonts::regular (statusHeight, statusKerning));
    statusLabel.setJustificationType (juce::Justification::centred);
    statusLabel.setAlpha (0.0f);
    addAndMakeVisible (statusLabel);

    retryButton.setAlpha (0.0f);
    retryButton.onClick = [this] { retry(); };
    addAndMakeVisible (retryButton);

    loading = pluginManager.isLoading();

    scrollBar.setAutoHide (false);
    scrollBar.setRangeLimits (0.0, 1.0);
    addAndMakeVisible (scrollBar);
    scrollBar.addListener (this);

    if (searchBox != nullptr)
        searchBox->addListener (this);

    // Neither shows during the first moments, while the catalogue usually arrives.
    fadeIn (statusLabel, statusDelayMs);
    fadeIn (retryButton, statusDelayMs);

    wishlistManager.addListener (this);
}

NewListView::~NewListView()
{
    // Tweens were added with these components' addresses, so they are taken off before the
    // components go.
    if (auto* tweener = Tweener::getCurrent())
    {
        tweener->removeTween (&statusLabel);
        tweener->removeTween (&retryButton);

        for (auto* tile : tiles)
            tweener->removeTween (tile);
    }

    removeSuggestions();
    tiles.clear();
    filteredPlugins.reset();
    wishlistManager.removeListener (this);

    if (searchBox != nullptr)
        searchBox->removeListener (this);

    scrollBar.removeListener (this);
}

// With a Tweener, the component starts transparent and fades in after delayMs; without one, it is
// shown at once.
void NewListView::fadeIn (juce::Component& component, double delayMs)
{
    if (auto* tweener = Tweener::getCurrent())
    {
        component.setAlpha (0.0f);
        tweener->addTween (&component, { Tweener::keepBounds, Tweener::keepBounds, 0, 0 }, 1.0f, fadeMs,
                           Tweener::linear, delayMs);
    }
    else
    {
        component.setAlpha (1.0f);
    }
}

juce::String NewListView::boxText() const
{
    return searchBox != nullptr ? searchBox->getText() : juce::String();
}

const juce::Array<std::shared_ptr<Plugin>>& NewListView::getShownList() const
{
    return filteredPlugins != nullptr ? *filteredPlugins : shownPlugins;
}

bool NewListView::include (const std::shared_ptr<Plugin>& plugin)
{
    return plugin->getDescription().isNotEmpty();
}

void NewListView::sortPlugins()
{
    CatalogueOrder::sort (plugins, host.getActiveDeploymentTarget(), host.getActiveVersion());
}

// A value other than wishlist or playground keeps every asset. plugins is sorted first, so
// shownPlugins keeps the host's order.
void NewListView::setMode (int newMode)
{
    mode = newMode;
    sortPlugins();
    shownPlugins.clearQuick();

    for (const auto& plugin : plugins)
    {
        if (mode == wishlist && ! wishlistManager.contains (plugin->getId()))
            continue;

        if (mode == playground && plugin->getCategory() != playgroundCategory)
            continue;

        shownPlugins.add (plugin);
    }

    // The filter holds assets of the list it was made from: made again from the new one, the grid
    // never shows an asset of another mode, nor one that left the wishlist.
    applyFilter();
}

void NewListView::setSearchText (const juce::String& text)
{
    // Text that only changed case arrives here unchanged, so it returns early without filtering or
    // layout again.
    if (text == searchText)
        return;

    searchText = text;
    applyFilter();
}

void NewListView::applyFilter()
{
    filteredPlugins.reset();

    if (searchText.isNotEmpty())
        filteredPlugins = std::make_unique<juce::Array<std::shared_ptr<Plugin>>> (CatalogueSearch::filter (shownPlugins, searchText));

    const auto foundNothing = filteredPlugins != nullptr && filteredPlugins->isEmpty();

    // Suggestions change only when the outcome flips, so a search that keeps finding nothing keeps
    // the same tags.
    if (suggestionsShown && ! foundNothing)
        removeSuggestions();
    else if (! suggestionsShown && foundNothing)
        showSuggestions();

    // The scroll range goes back to its start before layout reads it, so a new result is shown
    // from its top.
    updateScrollRange();
    layoutTiles();
    updateStatus();
}

void NewListView::showSuggestions()
{
    const auto tags = pluginManager.getRandomTags();

    for (int i = 0; i < juce::jmin (tags.size(), maxSuggestions); ++i)
    {
        auto* button = suggestions.add (new FlatTextButton ({}, tags[i], suggestionFontHeight));
        button->setSearchLink (tags[i]);
        addAndMakeVisible (button);
        const auto idealWidth = button->getIdealWidth();
        // Each tag is centred across the view and stacked downward from 30 pixels above the
        // middle: in a 600-high view, rows start at y = 270, 300, 330.
        button->setBounds ((int) ((getWidth() - idealWidth) * 0.5),
                           (int) (getHeight() * 0.5 - suggestionAbove + suggestionPitch * i), idealWidth,
                           suggestionHeight);
    }

    suggestionsShown = true;
}

void NewListView::removeSuggestions()
{
    for (auto* button : suggestions)
        removeChildComponent (button);

    suggestions.clear();
    suggestionsShown = false;
}

void NewListView::updateStatus()
{
    // Reads the box rather than searchText, so the message quotes the text with the case it was
    // typed in.
    const auto typed = boxText();

    // The branches are checked in order. A search of two or more characters wins over the mode,
    // and only browse mode speaks of loading or the server.
    if (typed.length() >= minSearchLength)
    {
        statusLabel.setText ("No results found for \"" + typed + "\". Try:", juce::dontSendNotification);
        retryButton.setVisible (false);
    }
    else if (mode == wishlist)
    {
        statusLabel.setText (wishlistEmptyText, juce::dontSendNotification);
    }
    else if (mode == playground)
    {
        statusLabel.setText (playgroundEmptyText, juce::dontSendNotification);
    }
    else
    {
        statusLabel.setText (loading ? loadingText : offlineText, juce::dontSendNotification);
        retryButton.setVisible (! loading);
    }

    statusLabel.setVisible (getShownList().isEmpty());
}

void NewListView::updateScrollRange()
{
    const auto height = getHeight();
    laidOutHeight = height;

    if (height < 0)
        return;

    const auto count = getShownList().size();
    const Geometry geometry (getWidth(), height);

    // With three or more rows, the thumb takes height / content of the track: 7 assets, 785 high,
    // give 785 / 790. Fewer rows hide the bar. Both cases reset the start to 0.
    if (rowsFor (count) >= scrollRowsThreshold)
    {
        const auto content = (double) geometry.contentHeight (count);
        const auto size = content > 0.0 ? juce::jlimit (0.0, 1.0, height / content) : 1.0;
        scrollBar.setCurrentRange (0.0, size, juce::sendNotificationAsync);
        scrollBar.setVisible (true);
    }
    else
    {
        scrollBar.setCurrentRange (0.0, 1.0, juce::sendNotificationAsync);
        scrollBar.setVisible (false);
    }
}

int NewListView::scrollOffset() const
{
    const auto range = scrollBar.getCurrentRange();

    // A range without size has no content height to derive.
    if (range.getLength() <= 0.0)
        return 0;

    // Content height is the view height over the thumb fraction, and the offset is its share at
    // the thumb start: 785 / 0.5 = 1570, and start 0.25 gives 392.
    constexpr auto largest = (double) std::numeric_limits<int>::max();
    const auto content = (int) juce::jlimit (0.0, largest, getHeight() / range.getLength());
    return (int) juce::jlimit (0.0, largest, content * range.getStart());
}

void NewListView::layoutTiles()
{
    const Geometry geometry (getWidth(), getHeight());
    const auto& shown = getShownList();

    if (! geometry.isUsable())
    {
        for (auto* tile : tiles)
            tile->setVisible (false);

        return;
    }

    const auto offset = scrollOffset();
    // The pool begins one row above the first visible one: offset 392 and pitch 230 give firstRow
    // 1 and rowTop 50 - (162 + 230) = -342, and pool index i shows asset 3 * (firstRow - 1) + i.
    const auto firstRow = offset / geometry.pitch;
    const auto rowTop = gridTop - (offset % geometry.pitch + geometry.pitch);
    const auto visibleArea = getLocalBounds();

    for (int i = 0; i < tiles.size(); ++i)
    {
        auto* tile = tiles[i];
        const auto k = columns * firstRow - columns + i;

        // An index before the first asset or past the list end hides the tile; at offset 0, the
        // pool's first row is such a case.
        if (k < 0 || k >= shown.size())
        {
            tile->setVisible (false);
            continue;
        }

        tile->setPlugin (shown[k], false);
        tile->setBounds ((i % columns) * (geometry.tileWidth + gap) + gridLeft, (i / columns) * geometry.pitch + rowTop,
                         geometry.tileWidth, geometry.tileHeight);
        tile->setVisible (true);

        // Tiles of the pool that lie outside the view wait with their pictures until they scroll in.
        if (tile->getBounds().intersects (visibleArea))
            tile->loadImages();
    }
}

void NewListView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto barWidth = juce::jmin (w, scrollBarWidth);
    scrollBar.setBounds (w - barWidth, 0, barWidth, h);
    layoutTiles();
    retryButton.setBounds (w / 2 - retryWidth / 2, h / 2 + retryBelowCentre, retryWidth, retryHeight);
    statusLabel.setBounds (0, 0, w, h - statusBottomGap);

    // laidOutHeight is 0 before the first real size and after a successful catalogueLoaded. This
    // branch records the height and staggers the fades: tile 0 gets -300 ms, tile 3 gets 0 and
    // tile 10 gets 700 ms.
    if (laidOutHeight == 0 && h != 0)
    {
        updateScrollRange();

        for (int i = 0; i < tiles.size(); ++i)
            fadeIn (*tiles[i], i * tileDelayStepMs - tileDelayLeadMs);
    }
}

void NewListView::paint (juce::Graphics&)
{
    if (gridPainted)
        return;

    const auto shownTiles = std::count_if (tiles.begin(), tiles.end(), [] (const auto* tile) { return tile->isVisible(); });

    // Once per run: the log then shows how long the catalogue took to reach the screen.
    if (shownTiles > 0)
    {
        gridPainted = true;
        spdlog::info ("Catalogue grid painted, tiles={}", shownTiles);
    }
}

void NewListView::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto range = scrollBar.getCurrentRange();
    const auto size = range.getLength();
    // Moves the thumb by half its length per unit of wheel delta, clamped to [0, 1 - size]: size
    // 0.5 at start 0.25 with delta 0.2 moves to 0.2. A hidden bar has size 1, so its start stays
    // 0.
    const auto start = juce::jlimit (0.0, juce::jmax (0.0, 1.0 - size), range.getStart() - size * wheel.deltaY * wheelFactor);
    scrollBar.setCurrentRange (start, size, juce::sendNotificationAsync);
}

// Reached through the asynchronous notices of updateScrollRange and mouseWheelMove, after the
// range has already changed.
void NewListView::scrollBarMoved (juce::ScrollBar*, double)
{
    layoutTiles();
}

void NewListView::buttonClicked (juce::Button* button)
{
    if (auto* tile = dynamic_cast<ListElement*> (button))
        if (tile->getPlugin() != nullptr)
            selectPlugin (tile->getPlugin());
}

void NewListView::textEditorTextChanged (juce::TextEditor& editor)
{
    setSearchText (editor.getText().toLowerCase());
}

void NewListView::wishlistChanged()
{
    // Other modes do not depend on wishlist membership, so only the wishlist mode rebuilds.
    if (mode == wishlist)
        setMode (wishlist);
}

void NewListView::retry()
{
    pluginManager.fetchPlugins();
    updateStatus();
}

void NewListView::catalogueRequestStarted()
{
    loading = true;
    repaint();
    updateStatus();
}

void NewListView::createTiles()
{
    // Tops the pool up to poolSize; once it is full, calls add nothing. Past the list's end,
    // juce::Array's [] gives an empty pointer.
    while (tiles.size() < poolSize)
    {
        const auto index = tiles.size();
        auto* tile = tiles.add (new ListElement (false, host, badges));
        addAndMakeVisible (tile);
        tile->addListener (this);
        tile->setPlugin (shownPlugins[index], false);

        // Starting transparent lets the staggered fade in resized reveal the tiles.
        if (Tweener::getCurrent() != nullptr)
            tile->setAlpha (0.0f);
    }
}

void NewListView::catalogueLoaded (bool ok)
{
    setMode (mode);

    for (auto* tile : tiles)
        tile->setVisible (false);

    if (! ok)
    {
        loading = false;
        updateStatus();
        return;
    }

    updateStatus();
    createTiles();
    updateScrollRange();
    // updateScrollRange has just recorded the height; clearing it makes the resized call below
    // fade the tiles in again.
    laidOutHeight = 0;
    layoutTiles();
    resized();
}
