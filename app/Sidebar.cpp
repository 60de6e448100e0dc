/*
 * Runs the navigation column at the left of the main window. The constructor builds the items in a
 * fixed order; two of them appear only if a file exists in the documents folder or a settings flag
 * is on. The marker is moved to the chosen item through the Tweener, or set at once when no
 * Tweener exists. select marks an item and tells the listeners, while mark only changes what is
 * drawn; pageShown uses mark, so reporting a page never selects it again. The counts in the
 * Wishlist and Updates labels are recomputed when the managers call back, and bursts of asset
 * changes are gathered into one async update.
 */
#include "app/Sidebar.h"

#include "catalogue/ActiveHostProvider.h"
#include "platform/SpecialFolders.h"
#include "service/Settings.h"
#include "ui/Fonts.h"
#include "ui/Tweener.h"

namespace
{
constexpr int itemHeight = 50;
// Offsets from the bottom edge for the two pinned items. With itemHeight 50, the second-to-last
// item spans height-110 to height-60 and the last spans height-60 to height-10. The separator at
// 115 sits 5 pixels above them.
constexpr int secondToLastItemFromBottom = 110;
constexpr int lastItemFromBottom = 60;
constexpr int separatorFromBottom = 115;
constexpr int separatorInset = 17;
constexpr int markerBarWidth = 4;
constexpr int textLeft = 58;
constexpr float productNameHeight = 22.0f;
constexpr float productNameKerning = 0.05f;
constexpr float itemTextHeight = 18.0f;
constexpr double selectTweenMs = 150.0;
constexpr double startPageTweenMs = 250.0;

const juce::Rectangle<int> logoBounds { 12, 14, 42, 35 };
const juce::Rectangle<int> productNameBounds { 56, 0, 135, 70 };
const juce::Rectangle<int> itemIconBounds { 18, 12, 31, 26 };
// Only as wide as the accent bar, so on the start page the marker rests as a bare bar beside the
// logo.
const juce::Rectangle<int> startPageMarkerBounds { 0, 10, 4, 50 };

const juce::Colour background (0xff292929);
const juce::Colour separator (0xff363636);
const juce::Colour markerField (0xff202020);
const juce::Colour accent (0xfff78e61);
const juce::Colour itemText (0xffbcbac2);

constexpr const char* productName = "Zentrova";
constexpr const char* wishlistName = "Wishlist";
constexpr const char* updatesName = "Updates";

bool playgroundIsShown()
{
    return SpecialFolders::getDocumentsFolder().getChildFile ("Zentrova").getChildFile ("playground.txt").existsAsFile();
}

bool editorIsShown()
{
    auto* settings = Settings::getInstance();
    return settings != nullptr && settings->getProperties()->getBoolValue (Settings::advancedFeaturesKey);
}

void tween (juce::Component& component, juce::Rectangle<int> bounds, double durationMs, Tweener::Easing easing)
{
    // Every tween aims at alpha 1. Without a Tweener the component only jumps to its bounds and
    // its alpha is left as it was.
    if (auto* tweener = Tweener::getCurrent())
        tweener->addTween (&component, bounds, 1.0f, durationMs, easing);
    else
        component.setBounds (bounds);
}
}

Sidebar::Item::Item (const juce::String& name, int index) : juce::Button (name), text (name), iconIndex (index)
{
}

void Sidebar::Item::setSelected (bool shouldBeSelected)
{
    selected = shouldBeSelected;
    repaint();
}

void Sidebar::Item::setText (const juce::String& newText)
{
    text = newText;
    repaint();
}

void Sidebar::Item::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    g.setFont (Fonts::regular (itemTextHeight));
    // This colour also tints the icon below: drawImage fills the icon's alpha with the current
    // colour. A selected item swaps it for the accent after the text is drawn.
    g.setColour (selected || isMouseOver ? juce::Colours::white : itemText);
    g.drawFittedText (text, textLeft, 0, getWidth() - textLeft, getHeight(), juce::Justification::centredLeft, 1, 1.0f);

    if (selected)
        g.setColour (accent);

    const auto cell = Icon::getCell (iconIndex);
    g.drawImage (Icon::getStrip(), itemIconBounds.getX(), itemIconBounds.getY(), itemIconBounds.getWidth(),
                 itemIconBounds.getHeight(), cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight(), true);
}

void Sidebar::Vaandel::paint (juce::Graphics& g)
{
    g.fillAll (markerField);
    g.setColour (accent);
    g.fillRect (0, 0, markerBarWidth, getHeight());
}

Sidebar::Sidebar (PluginManager& pluginManager, UpdateManager& updateManager, WishlistManager& wishlistManager)
    : plugins (pluginManager), updates (updateManager), wishlist (wishlistManager)
{
    plugins.addListener (this);
    updates.addListener (this);
    wishlist.addListener (this);

    addAndMakeVisible (marker);

    // The order matters: resized pins the last two items (Feedback and Settings) to the bottom and
    // stacks the rest from headerHeight down. A conditional item therefore moves every stacked
    // item after it down by itemHeight.
    addItem ("Browse", Icon::boxes);
    if (playgroundIsShown())
        addItem ("Playground", Icon::boxUnderBar);
    addItem ("Installed", Icon::download);
    addItem (updatesName, Icon::refresh);
    addItem ("Purchased", Icon::checkMark);
    addItem (wishlistName, Icon::heartOutline);
    if (editorIsShown())
        addItem ("Editor", Icon::threeBoxesUnderBar);
    addItem ("Feedback", Icon::jug);
    addItem ("Settings", Icon::gear);

    addAndMakeVisible (logo);
    setOpaque (true);
    // wishlistCount starts at 0, so an empty wishlist leaves the plain label here.
    showWishlistCount();
}

Sidebar::~Sidebar()
{
    wishlist.removeListener (this);
    updates.removeListener (this);
    plugins.removeListener (this);

    // The marker dies with the sidebar, so any tween still pointing at it is dropped first.
    if (auto* tweener = Tweener::getCurrent())
        tweener->removeTween (&marker);
}

void Sidebar::addItem (const juce::String& name, int iconIndex)
{
    auto item = std::make_unique<Item> (name, iconIndex);
    item->addListener (this);
    addAndMakeVisible (*item);
    items.push_back (std::move (item));
}

Sidebar::Item* Sidebar::findItem (const juce::String& name) const
{
    for (const auto& item : items)
        if (item->getName() == name)
            return item.get();

    return nullptr;
}

void Sidebar::select (Item* item)
{
    // Choosing the selected item again tells no one; open is what repeats the notice for a second
    // click.
    if (item == selectedItem)
        return;

    mark (item);

    if (item != nullptr)
        listeners.call ([&] (Listener& l) { l.itemSelected (item->getName()); });
}

void Sidebar::mark (Item* item)
{
    if (item == selectedItem)
        return;

    if (selectedItem != nullptr)
        selectedItem->setSelected (false);

    selectedItem = item;
    marker.repaint();

    // With no item, the marker stays where it was. showStartPage then moves it beside the logo.
    if (item == nullptr)
        return;

    item->setSelected (true);
    moveMarkerTo (*item);
}

void Sidebar::pageShown (const juce::String& itemName)
{
    // No item has an empty name, so the empty name for the start page or a linked asset lands
    // here. showStartPage selects nullptr, which tells no listener.
    if (auto* item = findItem (itemName))
        mark (item);
    else
        showStartPage();
}

void Sidebar::moveMarkerTo (Item& item)
{
    if (marker.getAlpha() > 0.0f)
    {
        tween (marker, item.getBounds(), selectTweenMs, Tweener::easeOutCirc);
        return;
    }

    // A hidden marker fades in where the item is rather than sliding in from elsewhere.
    marker.setBounds (item.getBounds());
    // The target position equals the one just set, so the only visible change is alpha rising to 1
    // over the linear tween.
    tween (marker, item.getBounds(), selectTweenMs, Tweener::linear);
}

void Sidebar::showStartPage()
{
    select (nullptr);
    // Full alpha here means the next choice slides the marker from the logo rather than fading it
    // in.
    marker.setAlpha (1.0f);
    tween (marker, startPageMarkerBounds, startPageTweenMs, Tweener::easeOutCirc);
}

void Sidebar::paint (juce::Graphics& g)
{
    g.fillAll (background);
    g.setColour (juce::Colours::white);
    g.setFont (Fonts::regular (productNameHeight, productNameKerning));
    g.drawText (productName, productNameBounds, juce::Justification::centredLeft, true);
    g.setColour (separator);
    g.drawRect (separatorInset, getHeight() - separatorFromBottom, getWidth() - 2 * separatorInset, 1);
}

void Sidebar::resized()
{
    logo.setBounds (logoBounds);

    const auto count = (int) items.size();

    for (int i = 0; i < count; ++i)
    {
        // For example, index 0 sits at y 70 and index 1 at y 120. The last two indices are then
        // moved to the bottom offsets.
        auto y = headerHeight + itemHeight * i;

        if (i == count - 2)
            y = getHeight() - secondToLastItemFromBottom;
        else if (i == count - 1)
            y = getHeight() - lastItemFromBottom;

        items[(size_t) i]->setBounds (0, y, getWidth(), itemHeight);
    }

    // Only the pinned items change position when the height changes. A marker resting on one of
    // them is moved with it so it does not stay at the old spot.
    if (selectedItem != nullptr && (selectedItem == items[(size_t) count - 2].get() || selectedItem == items.back().get()))
        marker.setBounds (selectedItem->getBounds());
}

void Sidebar::mouseUp (const juce::MouseEvent& event)
{
    // The test uses the mouse-down position, so only a press that started in the header band to
    // the left of the column counts. Clicks on items never reach here, since the buttons take
    // them.
    const juce::Rectangle<int> logoCorner (0, 0, width, headerHeight);

    if (logoCorner.contains (event.getMouseDownPosition()) && onStartPage)
        onStartPage();
}

void Sidebar::buttonClicked (juce::Button* button)
{
    // Only items listen to, so this cast filters out nothing else in practice. A non-item button
    // would be ignored.
    if (auto* item = dynamic_cast<Item*> (button))
        open (item);
}

void Sidebar::open (Item* item)
{
    if (item == nullptr)
        return;

    if (item == selectedItem)
    {
        // A second click on the chosen item reports it again, so the main component opens its page
        // afresh.
        listeners.call ([&] (Listener& l) { l.itemSelected (item->getName()); });
        return;
    }

    select (item);
}

void Sidebar::assetChanged (std::shared_ptr<Plugin>)
{
    // A catalogue answer changes every asset in one go, and each count reads the whole catalogue:
    // counted once after the burst, the load stays linear in the catalogue's size.
    triggerAsyncUpdate();
}

void Sidebar::handleAsyncUpdate()
{
    showUpdateCount();
}

void Sidebar::updateAvailable (const supdate::UpdateItem&)
{
    showUpdateCount();
}

void Sidebar::wishlistChanged()
{
    showWishlistCount();
}

juce::String Sidebar::labelWithCount (const juce::String& name, int count)
{
    // For example, ("Updates", 3) gives "Updates (3)", and a count of 0 gives the bare name.
    return count == 0 ? name : name + " (" + juce::String (count) + ")";
}

void Sidebar::showWishlistCount()
{
    const auto count = wishlist.size();

    // An unchanged count skips setText and its repaint.
    if (count == wishlistCount)
        return;

    wishlistCount = count;

    if (auto* item = findItem (wishlistName))
        item->setText (labelWithCount (wishlistName, count));
}

void Sidebar::showUpdateCount()
{
    const auto count = countUpdates();

    if (count == updateCount)
        return;

    updateCount = count;

    if (auto* item = findItem (updatesName))
        item->setText (labelWithCount (updatesName, count));
}

int Sidebar::countUpdates() const
{
    const auto* host = ActiveHostProvider::getCurrent();
    // Without a host, the bundle lookup gets an empty target and a default Version.
    const auto target = host != nullptr ? host->getActiveDeploymentTarget() : juce::String();
    const auto version = host != nullptr ? host->getActiveVersion() : Version();

    // An available update of the application itself counts as one entry beside the assets that
    // have an update bundle.
    int count = updates.isUpdateAvailable() ? 1 : 0;

    for (const auto& plugin : plugins.getPlugins())
        if (plugin->getUpdateBundle (target, version) != nullptr)
            ++count;

    return count;
}
