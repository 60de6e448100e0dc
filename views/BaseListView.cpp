/*
 * Keeps a scrolling list of rows on a content component. showAssets filters, sorts and adds asset
 * rows, insertFirstRow puts any other component at the top, and resized stacks all rows at a fixed
 * height. The view listens to each row's mouse events, so a click on an asset that has a
 * description selects it. clear removes every row and hides the empty state, and itemAdded and
 * itemRemoved are called as asset rows come and go.
 */
#include "views/BaseListView.h"

#include "ui/Fonts.h"

namespace
{
constexpr float labelFontHeight = 18.0f;
constexpr int firstRowY = 40, rowHeight = 60, provisionalY = 100;
constexpr int contentMarginRight = 10, contentExtraHeight = 100;
constexpr int labelAbove = 25, labelHeight = 30;
constexpr int buttonHalfWidth = 60, buttonBelow = 25, buttonWidth = 120, buttonHeight = 30;

juce::juce_wchar firstLetter (const Plugin& asset)
{
    // Lower-casing makes the sort ignore case, so "alpha" and "Alpha" compare equal.
    return asset.getName().toLowerCase()[0];
}
}

BaseListView::BaseListView (ApplicationManager& applicationManager, OrderManager& orderManager)
    : applications (applicationManager), orders (orderManager)
{
    emptyStateLabel.setFont (Fonts::regular (labelFontHeight));
    emptyStateLabel.setJustificationType (juce::Justification::centred);
    viewport.setViewedComponent (&content, false);
    addAndMakeVisible (viewport);
    addAndMakeVisible (emptyStateButton);
    addAndMakeVisible (emptyStateLabel);
}

BaseListView::~BaseListView()
{
    clear();
}

void BaseListView::clear()
{
    // Rows leave the content component before they are destroyed below.
    content.removeAllChildren();

    for (auto& row : rows)
    {
        row->removeMouseListener (this);

        // itemRemoved is called only for asset rows; a row given to insertFirstRow is removed
        // without it.
        if (auto* item = dynamic_cast<BaseListItem*> (row.get()))
            itemRemoved (item);
    }

    rows.clear();
    emptyStateButton.setVisible (false);
    emptyStateLabel.setVisible (false);
}

void BaseListView::showEmptyState (const juce::String& buttonText, const juce::String& message)
{
    emptyStateButton.setButtonText (buttonText);
    emptyStateLabel.setText (message, juce::dontSendNotification);
    emptyStateButton.setVisible (true);
    emptyStateLabel.setVisible (true);
}

BaseListItem* BaseListView::addItem (std::shared_ptr<Plugin> asset)
{
    auto row = std::make_unique<BaseListItem> (std::move (asset), applications, orders);
    auto* item = row.get();
    content.addAndMakeVisible (*item);
    // The view listens on the row itself only, so mouseUp sees clicks on the row but not on its
    // buttons.
    item->addMouseListener (this, false);
    // The row gets a provisional position and the view's width until resized stacks it.
    item->setBounds (0, provisionalY, getWidth(), rowHeight);
    rows.push_back (std::move (row));
    itemAdded (item);
    return item;
}

void BaseListView::showAssets (const juce::Array<std::shared_ptr<Plugin>>& candidates, const std::function<bool (const Plugin&)>& keep)
{
    clear();
    juce::Array<std::shared_ptr<Plugin>> assets;

    for (const auto& asset : candidates)
        if (keep (*asset))
            assets.add (asset);

    // Filtering comes before sorting, so only the kept assets are ordered.
    sortRows (assets);

    for (const auto& asset : assets)
        addItem (asset)->addButtons();
}

void BaseListView::insertFirstRow (std::unique_ptr<juce::Component> row)
{
    content.addAndMakeVisible (*row);
    row->addMouseListener (this, false);
    row->setBounds (0, provisionalY, getWidth(), rowHeight);
    // Inserted at the front, it becomes row 0, and resized moves every other row down by one row
    // height.
    rows.insert (rows.begin(), std::move (row));
    // A row arriving after the list was found empty ends the empty state.
    emptyStateButton.setVisible (false);
    emptyStateLabel.setVisible (false);
    resized();
}

juce::Component* BaseListView::getRow (int index) const
{
    // Out-of-range indexes, negative ones included, give null.
    return juce::isPositiveAndBelow (index, (int) rows.size()) ? rows[(size_t) index].get() : nullptr;
}

bool BaseListView::comesBefore (const Plugin& a, const Plugin& b)
{
    // Assets that are not owned come before owned ones, whatever their names.
    if (a.isOwned() != b.isOwned())
        return ! a.isOwned();

    // Only the first letter is compared, and stable_sort keeps the input order of assets with the
    // same first letter and ownership; for example, unowned "Zeta" comes before owned "Alpha".
    return firstLetter (a) < firstLetter (b);
}

void BaseListView::sortRows (juce::Array<std::shared_ptr<Plugin>>& assets)
{
    std::stable_sort (assets.begin(), assets.end(), [] (const auto& a, const auto& b) { return comesBefore (*a, *b); });
}

void BaseListView::mouseUp (const juce::MouseEvent& event)
{
    // Rows added with insertFirstRow are not BaseListItems and are ignored; an asset row without a
    // description selects nothing.
    if (auto* item = dynamic_cast<BaseListItem*> (event.eventComponent))
        if (item->getAsset()->getDescription().isNotEmpty())
            selectPlugin (item->getAsset());
}

void BaseListView::resized()
{
    const auto w = getWidth(), h = getHeight();
    viewport.setBounds (getLocalBounds());

    // Row i starts at y 40 plus 60 times i, so the third row starts at 160.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, firstRowY + rowHeight * (int) i, w, rowHeight);

    // The content is 10 px narrower than the view and 100 px taller than its rows; five rows make
    // it 400 px high.
    content.setBounds (0, 0, w - contentMarginRight, rowHeight * (int) rows.size() + contentExtraHeight);
    // The label sits 25 px above the vertical middle and the 120 px button, centred, 25 px below
    // it; at height 400 they start at y 175 and 225.
    emptyStateLabel.setBounds (0, h / 2 - labelAbove, w, labelHeight);
    emptyStateButton.setBounds (w / 2 - buttonHalfWidth, h / 2 + buttonBelow, buttonWidth, buttonHeight);
}
