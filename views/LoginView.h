#pragma once

#include "catalogue/User.h"
#include "ui/FlatTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The account box of the settings page: e-mail and password with "Sign in", or the signed-in
    address with "Sign out", and links to the store's account pages. Follows the user's state. */
class LoginView : public juce::Component,
                  public juce::Button::Listener,
                  public User::Listener,
                  public juce::TextEditor::Listener
{
public:
    static constexpr const char* workingText = "WORK..";
    static constexpr const char* signInText = "Sign in";
    static constexpr float failureSeconds = 2.0f;

    explicit LoginView (std::shared_ptr<User> user);
    ~LoginView() override;

    /** Shows the state of the account box. */
    void update();

    juce::TextEditor& getEmailField() { return emailField; }
    juce::TextEditor& getPasswordField() { return passwordField; }
    juce::TextButton& getSignInButton() { return signInButton; }
    juce::TextButton& getSignOutButton() { return signOutButton; }
    FlatTextButton& getForgotLink() { return forgotLink; }
    FlatTextButton& getAccountLink() { return accountLink; }

    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    void loginStarted() override;
    void loginFinished (juce::String message, juce::String code) override;
    void loggedIn() override { update(); }
    void loggedOut (juce::String message) override;
    void profileChanged() override { update(); }

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    void signIn();

    std::shared_ptr<User> user;
    /** From the start of a sign-in to its end: the user is told of the start before its request is
        under way. */
    bool signingIn = false;
    juce::TextEditor emailField, passwordField;
    juce::TextButton signInButton { signInText }, signOutButton { "Sign out" };
    FlatTextButton forgotLink { {}, "Forgot password?", 14 };
    FlatTextButton accountLink { {}, "Manage your account", 14 };

    JUCE_DECLARE_NON_COPYABLE (LoginView)
};
