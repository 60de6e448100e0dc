#pragma once

#include "catalogue/OrderManager.h"
#include "views/BrowserView.h"
#include "views/CheckoutErrorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The overlay through which a purchase is completed: it asks the store to pay a new order, shows
    the order's page in the embedded browser, follows the page's result, shows failures with a
    button that ends the purchase, and hides when the order is closed. */
class OrderView : public juce::Component,
                  public OrderManagerListener,
                  public BrowserView::Listener
{
public:
    static constexpr const char* browsingErrorText = "Error occured when browsing.";
    static constexpr const char* cancelledText = "Cancelled by user.";
    static constexpr const char* cancelledByUser = "user_cancelled";

    explicit OrderView (std::shared_ptr<OrderManager> orderManager);
    ~OrderView() override;

    void orderChanged (std::shared_ptr<Order> order, std::shared_ptr<Order> previous) override;
    void orderFailed (std::shared_ptr<Order> order, juce::String message) override;
    void orderClosed (std::shared_ptr<Order> order, juce::String message) override;

    void browserStateChanged (int previousState, int newState) override;
    void linkOpened (const juce::String& url) override;
    void pageFinished (const juce::String& url) override;
    void pageShown (const juce::String& url) override;
    void flowLeftOpen() override;
    void noPageShownInTime() override;
    void pageAnsweringChanged() override;

    void showOverlay();
    void hideOverlay();
    void showError (const juce::String& message);
    void openOrderPage (const juce::URL& url);
    void hideBrowser();
    void cancelOrder();
    void setForeignPage (bool foreign);
    /** Whether the page lies outside the store: neither on the order page's origin (scheme, host
        and port) nor a page of the store's web site (see ServiceConfig::isStorePage). */
    bool isForeignPage (const juce::String& url) const;

    bool showsForeignPage() const { return foreignPage; }
    /** Made when the order page opens; none while the overlay is hidden or shows only an error. */
    BrowserView* getBrowser() const { return browser.get(); }
    CheckoutErrorComponent* getErrorPanel() const { return errorPanel.get(); }
    juce::TextButton& getCancelButton() { return cancelButton; }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void dropBrowser();
    /** Whether the browser shows a page that provably belongs to the purchase (see
        BrowserView::showsPageThatCounts) and lies in the store. */
    bool showsPageOfThePurchase (const juce::String& url) const;

    juce::TextButton cancelButton { "Cancel" };
    bool foreignPage = false;
    std::shared_ptr<OrderManager> orderManager;
    std::unique_ptr<BrowserView> browser;
    std::unique_ptr<CheckoutErrorComponent> errorPanel;

    JUCE_DECLARE_NON_COPYABLE (OrderView)
};
