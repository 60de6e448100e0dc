#pragma once

#include "app/PageListener.h"
#include "app/Sidebar.h"
#include "catalogue/ApplicationManager.h"
#include "catalogue/OrderManager.h"
#include "catalogue/PluginManager.h"
#include "catalogue/User.h"
#include "catalogue/WishlistManager.h"
#include "ui/BadgeManager.h"
#include "ui/ConfigureView.h"
#include "ui/SearchTarget.h"
#include "ui/TopBar.h"
#include "update/UpdateManager.h"
#include "views/PluginSelector.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

/** The main window's content: owns every page and the overlays above them, lays them out, switches
    the page shown in the content area, keeps the back history of asset pages, reports each page
    switch to analytics and to its page listeners (the sidebar among them), and routes the sidebar,
    the search box, the lists and the keyboard. */
class DetailView;
class EditorView;
class FeedbackView;
class Frontpage;
class InstalledView;
class NewListView;
class OrderView;
class PurchasesView;
class SettingsView;
class UpdatesView;
class WelcomeView;

class MainComponent : public juce::Component,
                      public Sidebar::Listener,
                      public PluginSelector::Listener,
                      public ConfigureView::Listener,
                      public juce::TextEditor::Listener,
                      public juce::Button::Listener,
                      public juce::KeyListener,
                      public SearchTarget
{
public:
    static constexpr int topBarHeight = 70;

    /** The long-lived managers the pages observe; the application owns them all. */
    struct Managers
    {
        std::shared_ptr<PluginManager> plugins;
        ApplicationManager& applications;
        std::shared_ptr<User> user;
        std::shared_ptr<UpdateManager> updates;
        std::shared_ptr<WishlistManager> wishlist;
        std::shared_ptr<OrderManager> orders;
        BadgeManager& badges;
        juce::ApplicationCommandManager* commands;
    };

    explicit MainComponent (const Managers& managers);
    ~MainComponent() override;

    void setContent (juce::Component* page);
    juce::Component* getContent() const { return currentContent; }
    void showStartPage();
    void showWelcome (const juce::String& message);
    void search (const juce::String& text) override;
    void showConfigureView();
    void back();
    /** Opens the asset's page from the page shown, to which it then belongs. */
    void pluginSelected (std::shared_ptr<Plugin> asset) override;
    /** Opens the asset's page for a link from outside the window: it belongs to no sidebar item. */
    void showLinkedAsset (std::shared_ptr<Plugin> asset);
    void refreshPurchases();
    /** The checkout overlay, owned by the application and added here as a hidden child. */
    void setOrderView (OrderView* overlay);

    void addPageListener (PageListener* listener) { pageListeners.add (listener); }
    void removePageListener (PageListener* listener) { pageListeners.remove (listener); }

    TopBar& getTopBar() { return *topBar; }
    Sidebar& getSidebar() { return *sidebar; }
    const std::vector<juce::Component*>& getHistory() const { return history; }
    WelcomeView* getWelcomeView() const { return welcomeView.get(); }
    NewListView& getCatalogueList() { return *catalogueList; }
    Frontpage& getFrontpage() { return *frontpage; }

    void itemSelected (const juce::String& name) override;
    void configureViewClosed() override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;

private:
    std::vector<std::pair<juce::String, juce::Component*>> getItemPages() const;
    juce::Component* choosePage (const juce::String& name);
    juce::String findItemOf (juce::Component* page) const;
    void openAssetPage (std::shared_ptr<Plugin> asset, const juce::String& itemName);
    void clearSearchBoxForCatalogue();
    void emptySearchBox();
    void clearHistory();
    void layOutOverlay (juce::Component* overlay);
    bool isShowingWelcome() const;
    bool isShowingDetail() const;

    Managers managers;
    OrderView* orderView = nullptr;
    juce::Component* currentContent = nullptr;
    std::vector<juce::Component*> history;
    std::vector<std::unique_ptr<DetailView>> detailViews;
    std::map<const juce::Component*, juce::String> assetPageItems;
    juce::ListenerList<PageListener> pageListeners;
    std::unique_ptr<ConfigureView> configureView;
    std::unique_ptr<TopBar> topBar;
    std::unique_ptr<Sidebar> sidebar;
    std::unique_ptr<NewListView> catalogueList;
    std::unique_ptr<SettingsView> settingsView;
    std::unique_ptr<InstalledView> installedView;
    std::unique_ptr<PurchasesView> purchasesView;
    std::unique_ptr<UpdatesView> updatesView;
    std::unique_ptr<EditorView> editorView;
    std::unique_ptr<FeedbackView> feedbackView;
    std::unique_ptr<WelcomeView> welcomeView;
    std::unique_ptr<Frontpage> frontpage;
    bool painted = false;

    JUCE_DECLARE_NON_COPYABLE (MainComponent)
};
