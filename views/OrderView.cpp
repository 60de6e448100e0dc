#include "views/OrderView.h"

#include "platform/SystemBrowser.h"
#include "service/ServiceConfig.h"
#include "service/WebAddress.h"
#include "ui/Palette.h"
#include "views/Deferred.h"

namespace
{
constexpr int cardMargin = 60, cardBottom = 60, narrowest = 121;
constexpr int barHeight = 50;
constexpr int cancelRight = 90, cancelWidth = 80, cancelHeight = 30;
constexpr int cardInset = 50, cardFoot = 50, cardTop = 50;
constexpr float cardCorner = 10.0f;
}

OrderView::OrderView (std::shared_ptr<OrderManager> manager) : orderManager (std::move (manager))
{
    cancelButton.onClick = [this] { cancelOrder(); };
    addChildComponent (cancelButton);
    orderManager->addListener (this);
    setVisible (false);
}

OrderView::~OrderView()
{
    orderManager->removeListener (this);
    dropBrowser();
}

void OrderView::orderChanged (std::shared_ptr<Order> order, std::shared_ptr<Order>)
{
    if (order == nullptr)
        return;

    switch (order->getStatus())
    {
        case Order::pending:
            showOverlay();
            orderManager->payOrder();
            break;

        case Order::pendingPayment:
            if (order->isCryptoPayment())
            {
                orderManager->closeOrder ({});
            }
            else if (order->getPaymentMethodType() == PaymentMethod::creditCard)
            {
                showOverlay();
                openOrderPage (order->getUpdateUrl());
            }
            break;

        case Order::completed:
            orderManager->closeOrder ({});
            break;

        case Order::cancelled:
            orderManager->closeOrder (cancelledText);
            break;

        case Order::unknown:
            break;
    }
}

void OrderView::orderFailed (std::shared_ptr<Order>, juce::String message)
{
    showError (message);
}

void OrderView::orderClosed (std::shared_ptr<Order>, juce::String)
{
    hideOverlay();
}

void OrderView::showOverlay()
{
    if (isVisible())
        return;

    // The order page's browser comes with the page: an overlay that only shows an error never
    // starts a web view.
    dropBrowser();
    setVisible (true);
    toFront (true);
    resized();
}

void OrderView::hideOverlay()
{
    setForeignPage (false);
    errorPanel.reset();
    dropBrowser();
    setVisible (false);
}

void OrderView::showError (const juce::String& message)
{
    showOverlay();
    errorPanel = std::make_unique<CheckoutErrorComponent> (message);
    // Closing ends the purchase, which takes this panel away: not inside its own click.
    errorPanel->getCloseButton().onClick = [this, message] { deferWhileAlive (this, [this, message] { orderManager->closeOrder (message); }); };
    addAndMakeVisible (*errorPanel);
    resized();
}

void OrderView::openOrderPage (const juce::URL& url)
{
    if (browser == nullptr)
    {
        browser = std::make_unique<BrowserView>();
        addChildComponent (*browser);
        resized();
    }

    browser->addListener (this);
    errorPanel.reset();
    browser->loadUrl (url);
    setForeignPage (false);
}

void OrderView::hideBrowser()
{
    if (browser != nullptr)
    {
        browser->removeListener (this);
        browser->close();
    }

    setForeignPage (false);
}

void OrderView::dropBrowser()
{
    if (browser != nullptr)
        browser->removeListener (this);

    browser.reset();
}

void OrderView::browserStateChanged (int, int newState)
{
    if (newState == BrowserView::error)
    {
        auto message = browser->getError();

        if (message.isEmpty())
            message = browsingErrorText;

        hideBrowser();

        // Cancelling deletes the browser, which is still telling its listeners.
        if (message == cancelledByUser)
            deferWhileAlive (this, [this] { cancelOrder(); });
        else
            orderManager->refreshOrder (message);
    }
    else if (newState == BrowserView::completed)
    {
        hideBrowser();
        orderManager->refreshOrder ({});
    }
}

void OrderView::cancelOrder()
{
    juce::NamedValueSet values;
    values.set ("status", "cancelled");
    orderManager->updateOrder (values);
    hideOverlay();
}

void OrderView::linkOpened (const juce::String& url)
{
    // The browser view opens links of the in-app pages itself.
    if (! BrowserView::opensInSystemBrowser (url))
        SystemBrowser::get().open (juce::URL::createWithoutParsing (url));
}

// The bar shows as soon as a page that does not belong to the purchase does, also one that never
// finishes loading.
void OrderView::pageShown (const juce::String& url)
{
    setForeignPage (! showsPageOfThePurchase (url));
}

void OrderView::pageFinished (const juce::String& url)
{
    setForeignPage (! showsPageOfThePurchase (url));
}

// What the view shows then may be a page that cannot end the purchase (its result was not taken),
// or the error page of an address that a foreign page sent it to: the bar stays until a page of
// the purchase is shown.
void OrderView::flowLeftOpen()
{
    setForeignPage (true);
}

void OrderView::noPageShownInTime()
{
    setForeignPage (true);
}

void OrderView::pageAnsweringChanged()
{
    setForeignPage (! showsPageOfThePurchase (browser->getShownUrl()));
}

bool OrderView::showsPageOfThePurchase (const juce::String& url) const
{
    return browser != nullptr && browser->showsPageThatCounts() && ! isForeignPage (url);
}

bool OrderView::isForeignPage (const juce::String& url) const
{
    const auto order = orderManager->getOrder();

    if (order == nullptr)
        return false;

    // The order page's own origin, or the store's web site: any other port or scheme is foreign.
    if (WebAddress (url).hasSameOrigin (WebAddress (order->getUpdateUrl())))
        return false;

    return ! ServiceConfig::get().isStorePage (url);
}

void OrderView::setForeignPage (bool foreign)
{
    if (foreign == foreignPage)
        return;

    foreignPage = foreign;
    resized();
    repaint();
    cancelButton.setVisible (foreignPage);
}

void OrderView::resized()
{
    const auto w = getWidth(), h = getHeight();

    if (browser != nullptr && foreignPage)
    {
        const auto bar = juce::jmin (h, barHeight);
        cancelButton.setBounds (w - cancelRight, bar / 2 - cancelHeight / 2, cancelWidth, cancelHeight);
        const juce::Rectangle<int> below (0, bar, w, h - bar);
        browser->setBounds (below);

        if (errorPanel != nullptr)
            errorPanel->setBounds (below);

        return;
    }

    const juce::Rectangle<int> card (cardMargin, 0, w >= narrowest ? w - 2 * cardMargin : 0, juce::jmax (0, juce::jmax (h, 0) - cardBottom));

    if (browser != nullptr)
        browser->setBounds (card);

    if (errorPanel != nullptr)
        errorPanel->setBounds (card);
}

void OrderView::paint (juce::Graphics& g)
{
    const auto background = findColour (juce::ResizableWindow::backgroundColourId);

    if (foreignPage)
    {
        g.fillAll (background);
        return;
    }

    const auto w = (float) getWidth(), h = (float) getHeight();
    g.fillAll (juce::Colour (palette::dimmedBackdrop));
    g.setColour (background);
    g.fillRoundedRectangle ((float) cardInset, 0.0f, w - 2.0f * cardInset, h - cardFoot, cardCorner);
    g.fillRect ((float) cardInset, 0.0f, w - 2.0f * cardInset, (float) cardTop);
}
