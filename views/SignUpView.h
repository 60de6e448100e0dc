#pragma once

#include "catalogue/User.h"
#include "views/BrowserView.h"
#include "views/ErrorComponent.h"
#include "views/LoadingComponent.h"
#include "views/WizardPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The wizard's registration page: the store's sign-up page in the embedded browser, which ends
    with a result page that hands over an access token, or an error. */
class SignUpView : public juce::Component,
                   public WizardPage,
                   public BrowserView::Listener,
                   public User::Listener
{
public:
    static constexpr const char* loadingCaption = "loading\n...";
    static constexpr const char* signingInCaption = "Logging in";
    static constexpr const char* loginFailedText = "Failed to login.";
    static constexpr const char* cancelledByUser = "user_cancelled";

    SignUpView (Wizard& wizard, std::shared_ptr<User> user);
    ~SignUpView() override;

    void showError (const juce::String& message);

    /** Made on the first visit: most users sign in with a password and never need one. */
    BrowserView* getBrowser() const { return browser.get(); }
    ErrorComponent* getErrorPanel() const { return errorPanel.get(); }
    LoadingComponent* getLoadingOverlay() const { return loadingOverlay.get(); }

    /** The address of the registration page, with the machine's values and the e-mail address. */
    juce::URL createPageUrl() const;

    /** Shown above the browser while the page shown does not provably belong to the registration
        (see BrowserView::showsPageThatCounts): it takes the wizard back to the e-mail page. */
    juce::TextButton& getBackButton() { return backButton; }

    void browserStateChanged (int previousState, int newState) override;
    void pageShown (const juce::String& url) override;
    void pageFinished (const juce::String& url) override;
    void flowLeftOpen() override;
    void noPageShownInTime() override;
    void pageAnsweringChanged() override;
    void loginStarted() override;
    void loginFinished (juce::String message, juce::String code) override;

    void resized() override;
    void visibilityChanged() override;

private:
    void showLoading (const juce::String& caption);
    void hideLoading();
    void endBrowsing();
    void signInWithResult();
    void showWayBack (bool show);

    juce::TextButton backButton { "back" };
    std::shared_ptr<User> user;
    std::unique_ptr<ErrorComponent> errorPanel;
    std::unique_ptr<BrowserView> browser;
    std::unique_ptr<LoadingComponent> loadingOverlay;

    JUCE_DECLARE_NON_COPYABLE (SignUpView)
};
