#include "views/SignUpView.h"

#include "catalogue/CatalogueJson.h"
#include "service/Endpoints.h"
#include "service/Zentrolytics.h"

namespace
{
constexpr const char* tokenKey = "token";
constexpr const char* expiresInKey = "expires_in";
}

SignUpView::SignUpView (Wizard& owner, std::shared_ptr<User> signedInUser)
    : WizardPage (owner), user (std::move (signedInUser))
{
    setName ("SignUpView");
}

SignUpView::~SignUpView()
{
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
    browser->addListener (this);

    if (loadingOverlay == nullptr)
        showLoading (loadingCaption);

    browser->loadUrl (createPageUrl());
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
    browser->removeListener (this);
    browser->close();
}

void SignUpView::browserStateChanged (int, int newState)
{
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

        if (error == cancelledByUser)
            back();
        else
            showError (error);
    }
}

void SignUpView::signInWithResult()
{
    const auto& result = browser->getResult();
    const auto lifetime = cataloguejson::readLeadingInt64 (result.getValue (expiresInKey, {}));
    const auto token = result.getValue (tokenKey, {});
    // A negative lifetime is a token that expired before it arrived.
    const auto expiresAt = User::expiryAfter (juce::Time::currentTimeMillis(), lifetime);

    if (token.isEmpty() || lifetime < 0 || expiresAt < juce::Time::currentTimeMillis())
    {
        showError (loginFailedText);
        return;
    }

    user->addListener (this);
    user->loginWithToken (token, expiresAt);
}

void SignUpView::loginStarted()
{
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

void SignUpView::resized()
{
    for (auto* child : std::initializer_list<juce::Component*> { errorPanel.get(), browser.get(), loadingOverlay.get() })
        if (child != nullptr)
            child->setBounds (getLocalBounds());
}
