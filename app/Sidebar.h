#pragma once

#include "app/PageListener.h"
#include "catalogue/PluginManager.h"
#include "catalogue/WishlistManager.h"
#include "ui/Icon.h"
#include "update/UpdateManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/** The navigation column at the left of the main window: the product name beside a logo, one item
    per page, and a marker that glides to the chosen item. The mark follows the page shown, however
    it came to be shown. It keeps the counts in the labels of "Wishlist" and "Updates" current. */
class Sidebar : public juce::Component,
                public juce::Button::Listener,
                public PluginManager::Listener,
                public UpdateManager::Listener,
                public WishlistManager::Listener,
                public PageListener,
                private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void itemSelected (const juce::String& name) = 0;
    };

    /** One page's entry: a label and an icon, drawn by the item itself. */
    class Item : public juce::Button
    {
    public:
        Item (const juce::String& name, int iconIndex);

        void setSelected (bool shouldBeSelected);
        bool isSelected() const { return selected; }
        void setText (const juce::String& newText);
        const juce::String& getText() const { return text; }

        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    private:
        bool selected = false;
        juce::String text;
        const int iconIndex;

        JUCE_DECLARE_NON_COPYABLE (Item)
    };

    /** The selection marker: a dark field with an accent bar at its left edge. */
    class Vaandel : public juce::Component
    {
    public:
        void paint (juce::Graphics&) override;
    };

    static constexpr int width = 190;
    static constexpr int headerHeight = 70;

    Sidebar (PluginManager& plugins, UpdateManager& updates, WishlistManager& wishlist);
    ~Sidebar() override;

    std::function<void()> onStartPage;

    Item* findItem (const juce::String& name) const;
    void select (Item* item);
    /** Chooses the item as a click does: selects it, or, when it already is the chosen one, tells
        the listeners again, which opens its page again. */
    void open (Item* item);
    Item* getSelectedItem() const { return selectedItem; }
    int getNumItems() const { return (int) items.size(); }
    Item* getItem (int index) const { return items[(size_t) index].get(); }
    const Vaandel& getMarker() const { return marker; }

    /** Drops the selection without telling anyone and rests the marker beside the logo. */
    void showStartPage();

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    void assetChanged (std::shared_ptr<Plugin>) override;
    void updateAvailable (const supdate::UpdateItem&) override;
    void wishlistChanged() override;
    /** Marks the page's item without telling anyone; a page of no item rests the marker beside the
        logo, as the start page does. */
    void pageShown (const juce::String& itemName) override;

private:
    void handleAsyncUpdate() override;
    void addItem (const juce::String& name, int iconIndex);
    void mark (Item* item);
    void moveMarkerTo (Item& item);
    void showWishlistCount();
    void showUpdateCount();
    int countUpdates() const;
    static juce::String labelWithCount (const juce::String& name, int count);

    PluginManager& plugins;
    UpdateManager& updates;
    WishlistManager& wishlist;

    Vaandel marker;
    Icon logo { Icon::logo };
    juce::ListenerList<Listener> listeners;
    std::vector<std::unique_ptr<Item>> items;
    Item* selectedItem = nullptr;
    int updateCount = 0, wishlistCount = 0;

    JUCE_DECLARE_NON_COPYABLE (Sidebar)
};
