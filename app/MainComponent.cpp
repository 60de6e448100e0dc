/*
 * Lays out the main window's content: a top bar with the search box, a sidebar and one content
 * page at a time, with overlays stacked over the whole area. setContent is the only way the page
 * changes; it reports a page view and tells page listeners which sidebar item the page belongs to.
 * Asset pages are made on demand, owned in detailViews and stacked in history for back(). All of
 * them are dropped when a sidebar item is chosen. Sidebar names map to pages through the catalogue
 * modes and getItemPages.
 */
#include "app/MainComponent.h"

#include "platform/FileChooserFolderChooser.h"
#include "service/Settings.h"
#include "service/Zentrolytics.h"
#include "ui/FlashMessage.h"
#include "ui/PopupComponent.h"
#include "ui/StopDialog.h"
#include "views/DetailView.h"
#include "views/EditorView.h"
#include "views/FeedbackView.h"
#include "views/Frontpage.h"
#include "views/InstalledView.h"
#include "views/NewListView.h"
#include "views/OrderView.h"
#include "views/PurchasesView.h"
#include "views/SettingsView.h"
#include "views/UpdatesView.h"
#include "views/WelcomeView.h"

#include <spdlog/spdlog.h>

#include <utility>

namespace
{
constexpr int initialWidth = 1050;
constexpr int initialHeight = 850;
// For example, at a width of 1050 the banner sits at 216,25 and is 808 wide and 25 high.
const juce::Rectangle<int> flashInset { 216, 25, 242, 25 };  ///< x, y, right margin, height
const juce::Colour background (0xff151515);

constexpr int browseMode = 0;
constexpr int wishlistMode = 1;
constexpr int playgroundMode = 2;

/** The sidebar items that show the catalogue list, each in a mode of its own. */
const std::pair<const char*, int> catalogueModes[] = { { "Browse", browseMode }, { "Wishlist", wishlistMode },
                                                       { "Playground", playgroundMode } };
}

// Pages are built once and kept. The editor exists only when advanced features are on, so
// otherwise its item maps to no page. The top bar comes before the catalogue list, which takes its
// search box, and the front page exists before showStartPage shows it.
MainComponent::MainComponent (const Managers& all) : managers (all)
{
    frontpage = std::make_unique<Frontpage>();
    frontpage->setName ("frontpage");
    const auto advanced = Settings::getInstance()->getProperties()->getBoolValue (Settings::advancedFeaturesKey);

    topBar = std::make_unique<TopBar>();
    addAndMakeVisible (*topBar);

    sidebar = std::make_unique<Sidebar> (*managers.plugins, *managers.updates, *managers.wishlist);
    sidebar->onStartPage = [this] { showStartPage(); };
    addAndMakeVisible (*sidebar);
    sidebar->addListener (this);
    addPageListener (sidebar.get());

    installedView = std::make_unique<InstalledView> (*managers.plugins, managers.applications, *managers.orders,
                                                     *managers.user);
    installedView->setName ("installed");
    purchasesView = std::make_unique<PurchasesView> (*managers.plugins, managers.applications, *managers.orders);
    purchasesView->setName ("purchased");
    updatesView = std::make_unique<UpdatesView> (*managers.plugins, managers.applications, *managers.orders,
                                                 *managers.user, *managers.updates);
    updatesView->setName ("updates");
    installedView->addListener (this);
    purchasesView->addListener (this);

    // The empty-state buttons of all three lists share buttonClicked.
    for (auto* list : { static_cast<BaseListView*> (installedView.get()), static_cast<BaseListView*> (purchasesView.get()),
                        static_cast<BaseListView*> (updatesView.get()) })
        list->getEmptyStateButton().addListener (this);

    feedbackView = std::make_unique<FeedbackView> (managers.applications);
    feedbackView->setName ("feedback");

    if (advanced)
    {
        editorView = std::make_unique<EditorView> (*managers.plugins, *managers.orders, managers.applications);
        editorView->setName ("editor");
    }

    topBar->getSearchBox().addListener (this);
    catalogueList = std::make_unique<NewListView> (&topBar->getSearchBox(), *managers.plugins, managers.applications,
                                                   *managers.wishlist, managers.badges);
    catalogueList->setName ("assets");
    catalogueList->addListener (this);

    settingsView = std::make_unique<SettingsView> (managers.applications, managers.user,
                                                   std::make_shared<FileChooserFolderChooser>(), managers.commands);
    settingsView->setName ("settings");

    addChildComponent (FlashMessage::getInstance()->getBanner());
    addChildComponent (StopDialog::getInstance()->getView());
    showStartPage();
    // Added after the banner and the stop dialog, so it stacks above them.
    addChildComponent (PopupComponent::getInstance());

    setWantsKeyboardFocus (true);
    setSize (initialWidth, initialHeight);
    addKeyListener (this);
}

// Listeners come off before the pages go, and the welcome, asset and configure pages are reset
// while the other members still exist.
MainComponent::~MainComponent()
{
    removeKeyListener (this);

    // The overlay lives as long as the window it covers; a later request makes a fresh, empty one.
    removeChildComponent (PopupComponent::getInstance());
    PopupComponent::deleteInstance();

    if (auto* flash = FlashMessage::getInstance())
        removeChildComponent (&flash->getBanner());

    if (auto* stop = StopDialog::getInstance())
        removeChildComponent (&stop->getView());

    catalogueList->removeListener (this);
    topBar->getSearchBox().removeListener (this);
    purchasesView->removeListener (this);
    installedView->removeListener (this);
    removePageListener (sidebar.get());
    sidebar->removeListener (this);

    for (auto& page : detailViews)
        page->removeListener (this);

    welcomeView.reset();
    detailViews.clear();
    configureView.reset();
}

// The overlay stays hidden until it shows itself. It covers the whole component, now and on each
// resize.
void MainComponent::setOrderView (OrderView* overlay)
{
    orderView = overlay;

    if (orderView != nullptr)
    {
        addChildComponent (orderView);
        layOutOverlay (orderView);
    }
}

// Setting the page already shown does nothing, so no page view is counted twice.
void MainComponent::setContent (juce::Component* page)
{
    if (page == currentContent)
        return;

    if (currentContent != nullptr)
    {
        // Hidden while still in the window: a page that renders with OpenGL (the shader editor's
        // compile check) can then take its native window and repaint hook off the window's peer,
        // which the framework skips for a component that has already left the window.
        currentContent->setVisible (false);
        removeChildComponent (currentContent);
    }

    currentContent = page;

    const auto* detail = dynamic_cast<DetailView*> (page);
    // Asset pages are named after their asset, so an asset named X is reported with the url
    // /assets/X.
    const auto url = detail != nullptr ? "/assets/" + page->getName() : juce::String();
    Zentrolytics::getInstance()->pageView (page->getName(), url);

    page->setVisible (true);
    // Index 0 puts the page below every overlay child.
    addAndMakeVisible (page, 0);
    resized();

    const auto itemName = findItemOf (page);
    pageListeners.call ([&] (PageListener& l) { l.pageShown (itemName); });
}

void MainComponent::showStartPage()
{
    setContent (frontpage.get());
    emptySearchBox();
}

// A second call while the wizard is up keeps the first wizard and its message.
void MainComponent::showWelcome (const juce::String& message)
{
    if (isShowingWelcome())
        return;

    welcomeView = std::make_unique<WelcomeView> (managers.user);
    welcomeView->setError (message);
    addAndMakeVisible (*welcomeView);
    resized();
}

// The list becomes the content before the editor's change notice arrives, so that notice does not
// open Browse again.
void MainComponent::search (const juce::String& text)
{
    topBar->getSearchBox().setText (text, true);
    setContent (catalogueList.get());
    catalogueList->setSearchText (text);
}

void MainComponent::showConfigureView()
{
    if (configureView != nullptr)
        return;

    configureView = std::make_unique<ConfigureView> (*this, managers.applications);
    addAndMakeVisible (*configureView);
    resized();
}

// An empty history leaves the current page as it is.
void MainComponent::back()
{
    if (history.empty())
        return;

    auto* previous = history.back();
    history.pop_back();
    setContent (previous);
}

void MainComponent::refreshPurchases()
{
    purchasesView->refresh();
}

// Unknown names do nothing, and so does Editor without advanced features. History and asset pages
// are cleared only after the new page has replaced the old one, so a shown asset page is out of
// the window before it is destroyed.
void MainComponent::itemSelected (const juce::String& name)
{
    auto* page = choosePage (name);

    if (page == nullptr)
        return;

    clearSearchBoxForCatalogue();
    setContent (page);
    clearHistory();
}

std::vector<std::pair<juce::String, juce::Component*>> MainComponent::getItemPages() const
{
    return { { "Settings", settingsView.get() }, { "Installed", installedView.get() }, { "Updates", updatesView.get() },
             { "Purchased", purchasesView.get() }, { "Feedback", feedbackView.get() }, { "Editor", editorView.get() } };
}

// Catalogue items switch the list's mode before the list is returned; for example, Wishlist sets
// mode 1.
juce::Component* MainComponent::choosePage (const juce::String& name)
{
    for (const auto& [item, mode] : catalogueModes)
    {
        if (name == item)
        {
            catalogueList->setMode (mode);
            return catalogueList.get();
        }
    }

    for (const auto& [item, page] : getItemPages())
        if (name == item)
            return page;

    return nullptr;
}

// Finds the sidebar item a page belongs to. The list maps by its mode, a fixed page by its item,
// and an asset page by the item it was opened from. Anything else, such as the front page, gives
// an empty name.
juce::String MainComponent::findItemOf (juce::Component* page) const
{
    if (page == nullptr)
        return {};

    if (page == catalogueList.get())
    {
        for (const auto& [item, mode] : catalogueModes)
            if (catalogueList->getMode() == mode)
                return item;

        return {};
    }

    for (const auto& [item, itemPage] : getItemPages())
        if (page == itemPage)
            return item;

    const auto assetPage = assetPageItems.find (page);
    return assetPage != assetPageItems.end() ? assetPage->second : juce::String();
}

// Leaving the list while a search is on drops the search.
void MainComponent::clearSearchBoxForCatalogue()
{
    if (currentContent == catalogueList.get())
        emptySearchBox();
}

void MainComponent::emptySearchBox()
{
    topBar->getSearchBox().setText ({}, true);
    // The list hears of the change only later, on the message loop: its filter goes at once.
    catalogueList->setSearchText ({});
}

// Unhooks and destroys every asset page together with the back history.
void MainComponent::clearHistory()
{
    history.clear();

    for (auto& page : detailViews)
        page->removeListener (this);

    detailViews.clear();
    assetPageItems.clear();
}

void MainComponent::pluginSelected (std::shared_ptr<Plugin> asset)
{
    openAssetPage (asset, findItemOf (currentContent));
}

void MainComponent::showLinkedAsset (std::shared_ptr<Plugin> asset)
{
    openAssetPage (asset, {});
}

// Opening the asset that is already shown does nothing. For example, an asset chosen from Browse
// stores Browse for its page, so the sidebar keeps Browse chosen, while a deep link stores an
// empty item.
void MainComponent::openAssetPage (std::shared_ptr<Plugin> asset, const juce::String& itemName)
{
    if (isShowingWelcome() || asset == nullptr)
        return;

    if (auto* detail = dynamic_cast<DetailView*> (currentContent); detail != nullptr && detail->getPlugin() == asset)
        return;

    if (currentContent != nullptr)
        history.push_back (currentContent);

    auto page = std::make_unique<DetailView> (asset, managers.plugins, managers.applications, managers.user,
                                              managers.wishlist, managers.badges, *managers.orders);
    page->setName (asset->getName());
    page->onBack = [this] { back(); };
    page->addListener (this);
    auto* shown = page.get();
    detailViews.push_back (std::move (page));
    assetPageItems[shown] = itemName;
    setContent (shown);
}

// A second close does nothing.
void MainComponent::configureViewClosed()
{
    if (configureView == nullptr)
        return;

    removeChildComponent (configureView.get());
    configureView.reset();
    repaint();
}

void MainComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor != &topBar->getSearchBox())
        return;

    // Also from a page opened out of the browse list, where "Browse" is still the chosen item.
    if (editor.getText().isNotEmpty() && currentContent != catalogueList.get())
        sidebar->open (sidebar->findItem ("Browse"));
}

// When signed out, the empty-state button leads to Settings; when signed in, it leads to the front
// page.
void MainComponent::buttonClicked (juce::Button*)
{
    if (managers.user->isSignedIn())
        showStartPage();
    else
        sidebar->select (sidebar->findItem ("Settings"));
}

bool MainComponent::isShowingWelcome() const
{
    // The wizard takes itself off when it finishes; while the window is not showing (minimised)
    // the framework tells no parent of that, so only being a child counts.
    return welcomeView != nullptr && welcomeView->getParentComponent() == this;
}

bool MainComponent::isShowingDetail() const
{
    return dynamic_cast<DetailView*> (currentContent) != nullptr;
}

// Keys pass through while the order overlay shows. On an asset page, Escape without Shift, Ctrl or
// Alt first closes an open popup, and only otherwise goes back.
bool MainComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (orderView != nullptr && orderView->isVisible())
        return false;

    if (key == juce::KeyPress::createFromDescription ("cmd + f"))
    {
        topBar->getSearchBox().grabKeyboardFocus();
        return true;
    }

    const auto modifiers = key.getModifiers();
    const bool plainEscape = key.getKeyCode() == juce::KeyPress::escapeKey && ! modifiers.isShiftDown()
                          && ! modifiers.isCtrlDown() && ! modifiers.isAltDown();

    if (! plainEscape || ! isShowingDetail())
        return false;

    auto* popup = PopupComponent::getInstance();

    if (popup->getContent() != nullptr)
        popup->close();
    else
        back();

    return true;
}

void MainComponent::paint (juce::Graphics& g)
{
    g.fillAll (background);

    // Once per run: the log then shows how long the window took to reach the screen.
    if (! std::exchange (painted, true))
        spdlog::info ("Main window painted");
}

// The content fills what the sidebar and top bar leave, while each overlay that exists covers the
// whole component.
void MainComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    topBar->setBounds (Sidebar::width, 0, width - Sidebar::width, topBarHeight);
    sidebar->setBounds (0, 0, Sidebar::width, height);

    if (currentContent != nullptr)
        currentContent->setBounds (Sidebar::width, topBarHeight, width - Sidebar::width, height - topBarHeight);

    FlashMessage::getInstance()->getBanner().setBounds (flashInset.getX(), flashInset.getY(),
                                                        width - flashInset.getWidth(), flashInset.getHeight());

    for (auto* overlay : { static_cast<juce::Component*> (&StopDialog::getInstance()->getView()),
                           static_cast<juce::Component*> (configureView.get()),
                           static_cast<juce::Component*> (welcomeView.get()),
                           static_cast<juce::Component*> (orderView),
                           static_cast<juce::Component*> (PopupComponent::getInstance()) })
        layOutOverlay (overlay);
}

void MainComponent::layOutOverlay (juce::Component* overlay)
{
    if (overlay != nullptr)
        overlay->setBounds (getLocalBounds());
}

// Runs on from here only when the wizard has left this component. The deferred call checks again
// through a safe pointer, since the component or the wizard may be gone or back by then, and then
// shows the front page.
void MainComponent::childrenChanged()
{
    if (welcomeView == nullptr || welcomeView->getParentComponent() == this)
        return;

    // The wizard took itself off when it finished; deleting it from here would be inside its call.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<MainComponent> (this)]
                                     {
                                         if (safe == nullptr || safe->welcomeView == nullptr
                                             || safe->welcomeView->getParentComponent() == safe.getComponent())
                                             return;

                                         safe->welcomeView.reset();
                                         safe->showStartPage();
                                     });
}
