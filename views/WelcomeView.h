#pragma once

#include "catalogue/User.h"
#include "views/EmailView.h"
#include "views/SignInView.h"
#include "views/SignUpView.h"
#include "views/Wizard.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The sign-in wizard: a full-window overlay that leads a signed-out user from the e-mail address
    to the password page of an existing account or the store's registration page. Its owner deletes
    it once it has taken itself off its parent. */
class WelcomeView : public juce::Component,
                    public Wizard
{
public:
    /** The message shows in a banner over the top; empty for none. */
    explicit WelcomeView (std::shared_ptr<User> user, const juce::String& message = {});
    ~WelcomeView() override;

    void setError (const juce::String& message);
    const juce::String& getMessage() const { return message; }
    void showPage (juce::Component& page);
    juce::Component* getCurrentPage() const { return currentPage; }

    EmailView& getEmailView() { return emailView; }
    SignInView& getSignInView() { return signInView; }
    SignUpView& getSignUpView() { return signUpView; }

    void next (const juce::String& outcome) override;
    void back() override;
    void finish() override;

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    std::array<juce::Component*, 3> getPages();

    juce::String message;
    std::unique_ptr<juce::Drawable> logo;
    juce::Component* currentPage = nullptr;
    EmailView emailView;
    SignInView signInView;
    SignUpView signUpView;

    JUCE_DECLARE_NON_COPYABLE (WelcomeView)
};
