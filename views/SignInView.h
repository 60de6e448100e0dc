/*
 * Declares the wizard's password page. It is a wizard page with back and reset, a text editor
 * listener so that Return submits, and a User listener so that it hears the login outcome. The
 * accessors expose its field, buttons and error text.
 */
#pragma once

#include "catalogue/User.h"
#include "ui/FlatTextButton.h"
#include "views/WizardPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The wizard's password page for an existing account; the address comes from the e-mail page. */
class SignInView : public juce::Component,
                   public WizardPage,
                   public juce::TextEditor::Listener,
                   public User::Listener
{
public:
    /* submit shows this text instead of starting a login when the field is empty. */
    static constexpr const char* emptyPasswordText = "Please fill in your password.";

    SignInView (Wizard& wizard, std::shared_ptr<User> user);
    ~SignInView() override;

    /* This does nothing while a login is running; otherwise it checks the field and starts the
       login. */
    void submit();
    void showError (const juce::String& message);
    void back() override;
    void reset() override;

    juce::TextEditor& getPasswordField() { return passwordField; }
    juce::TextButton& getNextButton() { return nextButton; }
    juce::TextButton& getBackButton() { return backButton; }
    juce::String getErrorText() const { return errorLabel.getText(); }

    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void loginFinished (juce::String message, juce::String code) override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;

private:
    void clearFields();

    /* The User is held jointly with whoever else was given the same pointer. */
    std::shared_ptr<User> user;
    FlatTextButton forgotButton { {}, "Forgot password?", 14 };
    juce::Label prompt, errorLabel;
    juce::TextEditor passwordField;
    juce::TextButton nextButton { "next" }, backButton { "back" };

    JUCE_DECLARE_NON_COPYABLE (SignInView)
};
