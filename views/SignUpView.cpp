/*
 * Runs registration in an embedded browser. Each time the page becomes visible it loads the
 * registration address with the e-mail and shows a loading overlay while the browser loads. It
 * also shows a back button in its own bar while the page shown does not count. When the browser
 * completes, the result's token and lifetime start a token login through User. On error, a cancel
 * goes back; any other error covers the page with a panel whose close button goes back. The
 * browser is made on the first visit and reused, and this page listens to it from each visit until
 * browsing ends.
 */
#include "views/SignUpView.h"

#include "catalogue/CatalogueJson.h"
#include "service/Endpoints.h"
#include "service/Zentrolytics.h"

namespace
{
constexpr const char* tokenKey = "token";
constexpr const char* expiresInKey = "expires_in";
constexpr int barHeight = 50;
constexpr int backLeft = 10, backWidth = 80, backHeight = 30;
}

SignUpView::SignUpView (Wizard& owner, std::shared_ptr<User> signedInUser)
    : WizardPage (owner), user (std::move (signedInUser))
{
    setName ("SignUpView");
    backButton.onClick = [this] { back(); };
    addChildComponent (backButton);
}

SignUpView::~SignUpView()
{
    // The browser may never have been made if the page was never shown.
    user->removeListener (this);

    if (browser != nullptr)
        browser->removeListener (this);
}

juce::URL SignUpView::createPageUrl() const
{
    return endpoints::createRegisterUrl().withParameter ("email", user->getEmail());
}

void SignUpView::visibilityChanged()
{
    if (! isVisible())
    {
        // Hiding only closes the browser; the object is kept for the next visit.
        if (browser != nullptr)
            browser->close();

        return;
    }

    if (browser == nullptr)
    {
        browser = std::make_unique<BrowserView>();
        browser->acceptResultsOnlyFromPagesOrigin();
        addChildComponent (*browser);
    }

    // A new visit starts clean: the page listens again and no old failure covers it.
    errorPanel.reset();
    showWayBack (false);
    browser->addListener (this);

    // An overlay still shown from before is kept, not replaced.
    if (loadingOverlay == nullptr)
        showLoading (loadingCaption);

    browser->loadUrl (createPageUrl());
    // The new or reused children need bounds for the current bar.
    resized();
}

void SignUpView::showLoading (const juce::String& caption)
{
    loadingOverlay = std::make_unique<LoadingComponent> (caption);
    addAndMakeVisible (*loadingOverlay);
}

void SignUpView::hideLoading()
{
    loadingOverlay.reset();
}

void SignUpView::endBrowsing()
{
    // The listener goes first, so whatever closing the browser raises no longer reaches this page.
    browser->removeListener (this);
    browser->close();
    showWayBack (false);
}

void SignUpView::pageShown (const juce::String&)
{
    showWayBack (! browser->showsPageThatCounts());
}

void SignUpView::pageFinished (const juce::String&)
{
    showWayBack (! browser->showsPageThatCounts());
}

// The page shown may be one that cannot end the registration: the way back stays until a page of
// the registration is shown.
void SignUpView::flowLeftOpen()
{
    showWayBack (true);
}

void SignUpView::noPageShownInTime()
{
    showWayBack (true);
}

void SignUpView::pageAnsweringChanged()
{
    showWayBack (! browser->showsPageThatCounts());
}

void SignUpView::showWayBack (bool show)
{
    // An unchanged state skips the re-layout.
    if (show == backButton.isVisible())
        return;

    backButton.setVisible (show);
    resized();
}

void SignUpView::browserStateChanged (int, int newState)
{
    // Every state other than loading, completed and error included, removes the overlay.
    if (newState == BrowserView::loading)
    {
        if (loadingOverlay == nullptr)
            showLoading (loadingCaption);
    }
    else
    {
        hideLoading();
    }

    resized();

    if (newState == BrowserView::completed)
    {
        endBrowsing();
        signInWithResult();
    }
    else if (newState == BrowserView::error)
    {
        endBrowsing();
        const auto error = browser->getError();

        // A cancel goes straight back with no panel and nothing logged.
        if (error == cancelledByUser)
            back();
        else
            showError (error);
    }
}

void SignUpView::signInWithResult()
{
    const auto& result = browser->getResult();
    // A missing key reads as empty text.
    const auto lifetime = cataloguejson::readLeadingInt64 (result.getValue (expiresInKey, {}));
    const auto token = result.getValue (tokenKey, {});
    // A negative lifetime is a token that expired before it arrived.
    const auto expiresAt = User::expiryAfter (juce::Time::currentTimeMillis(), lifetime);

    // Three cases are rejected: an empty token, a negative lifetime, and an expiry already in the
    // past.
    if (token.isEmpty() || lifetime < 0 || expiresAt < juce::Time::currentTimeMillis())
    {
        showError (loginFailedText);
        return;
    }

    // This page listens only for this login; loginFinished stops listening.
    user->addListener (this);
    user->loginWithToken (token, expiresAt);
}

void SignUpView::loginStarted()
{
    // An overlay already up, such as the loading one, stays instead of a second one.
    if (loadingOverlay != nullptr)
        return;

    showLoading (signingInCaption);
    resized();
}

void SignUpView::loginFinished (juce::String message, juce::String)
{
    user->removeListener (this);
    hideLoading();
    resized();

    if (message.isNotEmpty())
        showError (message);
    else
        wizard.finish();
}

void SignUpView::showError (const juce::String& message)
{
    if (auto* analytics = Zentrolytics::getInstance())
        analytics->logError ("signup", message);

    errorPanel = std::make_unique<ErrorComponent> (message);
    errorPanel->getCloseButton().onClick = [this] { back(); };
    addAndMakeVisible (*errorPanel);
    resized();
}

// The way back keeps a bar of its own, which neither the page nor the loading overlay covers.
void SignUpView::resized()
{
    // The bar is 50 tall but never taller than the page, and it exists only with a browser and a
    // visible back button. On a 30-tall page the bar takes all 30.
    const auto bar = browser != nullptr && backButton.isVisible() ? juce::jmin (getHeight(), barHeight) : 0;
    const auto below = getLocalBounds().withTrimmedTop (bar);

    // The error panel covers the whole page, bar included.
    if (errorPanel != nullptr)
        errorPanel->setBounds (getLocalBounds());

    for (auto* child : std::initializer_list<juce::Component*> { browser.get(), loadingOverlay.get() })
        if (child != nullptr)
            child->setBounds (below);

    // The button is centred in the bar: with a 50 bar, y = 25 - 15 = 10.
    backButton.setBounds (backLeft, bar / 2 - backHeight / 2, backWidth, backHeight);
}
