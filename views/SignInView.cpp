/*
 * Asks for the password of the account whose e-mail was entered on an earlier page, and logs in
 * through the shared User. The page listens to the User only while it is visible. A success clears
 * the field and finishes the wizard; a failure shows the message and records it with analytics
 * when they exist. Submitting and going back are both ignored while a login is running.
 */
#include "views/SignInView.h"

#include "service/Zentrolytics.h"
#include "ui/Fonts.h"
#include "views/AccountPage.h"

namespace
{
constexpr float promptFontHeight = 25.0f, errorFontHeight = 18.0f, captionKerning = 0.02f;
constexpr float fieldFontHeight = 25.0f;
constexpr int promptY = 500, errorY = 540, labelHeight = 100;
constexpr int fieldHalfWidth = 200, fieldY = 620, fieldWidth = 400, fieldHeight = 40;
constexpr int nextOffset = 60, buttonY = 690, buttonWidth = 140, buttonHeight = 40;
constexpr int forgotHalfWidth = 60, forgotBottom = 50, forgotWidth = 120, forgotHeight = 30;

void styleLabel (juce::Label& label, float height)
{
    label.setFont (Fonts::regular (height, captionKerning));
    label.setJustificationType (juce::Justification::centred);
}
}

SignInView::SignInView (Wizard& owner, std::shared_ptr<User> signedInUser)
    : WizardPage (owner), user (std::move (signedInUser))
{
    setName ("SignInView");

    forgotButton.justification = juce::Justification::centred;
    forgotButton.onClick = [] { accountpage::openStorePage ("/password/lost"); };

    prompt.setText ("Please enter your password.", juce::dontSendNotification);
    styleLabel (prompt, promptFontHeight);
    styleLabel (errorLabel, errorFontHeight);

    accountpage::styleField (passwordField, fieldFontHeight, "Password");
    passwordField.setPasswordCharacter ('*');
    passwordField.addListener (this);

    nextButton.onClick = [this] { submit(); };
    backButton.onClick = [this] { back(); };

    for (auto* child : std::initializer_list<juce::Component*> { &forgotButton, &prompt, &errorLabel, &passwordField, &nextButton, &backButton })
        addAndMakeVisible (child);
}

SignInView::~SignInView()
{
    user->removeListener (this);
}

void SignInView::submit()
{
    // A second press during a login is ignored rather than starting another one.
    if (user->isLoggingIn())
        return;

    // Any old error goes away before the new attempt.
    errorLabel.setText ({}, juce::dontSendNotification);
    const auto password = passwordField.getText();

    // An empty password never starts a login.
    if (password.isEmpty())
    {
        showError (emptyPasswordText);
        return;
    }

    // The address is the one the User already holds from the e-mail page.
    user->login (user->getEmail(), password);
}

void SignInView::loginFinished (juce::String message, juce::String)
{
    // A non-empty message is a failure; the typed password stays in the field.
    if (message.isNotEmpty())
    {
        showError (message);
        return;
    }

    passwordField.clear();
    wizard.finish();
}

void SignInView::showError (const juce::String& message)
{
    errorLabel.setText (message, juce::dontSendNotification);

    // The analytics instance may be absent; the error is shown either way.
    if (auto* analytics = Zentrolytics::getInstance())
        analytics->logError ("signin", message);
}

void SignInView::back()
{
    if (user->isLoggingIn())
        return;

    clearFields();
    wizard.back();
}

void SignInView::reset()
{
    clearFields();
}

void SignInView::clearFields()
{
    errorLabel.setText ({}, juce::dontSendNotification);
    // true sends the change message to the field's listeners.
    passwordField.setText ({}, true);
}

void SignInView::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &passwordField)
        submit();
}

void SignInView::visibilityChanged()
{
    if (isVisible())
    {
        // The listener is added here and removed when the page is hidden; the destructor removes
        // it too, for a page destroyed while still visible.
        user->addListener (this);

        // Only a field on the screen can take the focus; the wizard may not be shown yet.
        if (isShowing())
            passwordField.grabKeyboardFocus();
    }
    else
    {
        user->removeListener (this);
    }
}

void SignInView::resized()
{
    const auto w = getWidth(), h = getHeight();
    prompt.setBounds (0, promptY, w, labelHeight);
    errorLabel.setBounds (0, errorY, w, labelHeight);
    // The field is 400 wide and centred. On an 800-wide page it spans 200 to 600, back spans 200
    // to 340, and next spans 460 to 600, so the buttons line up with the field's edges.
    passwordField.setBounds (w / 2 - fieldHalfWidth, fieldY, fieldWidth, fieldHeight);
    backButton.setBounds (w / 2 - fieldHalfWidth, buttonY, buttonWidth, buttonHeight);
    nextButton.setBounds (w / 2 + nextOffset, buttonY, buttonWidth, buttonHeight);
    forgotButton.setBounds (w / 2 - forgotHalfWidth, h - forgotBottom, forgotWidth, forgotHeight);
}

void SignInView::paint (juce::Graphics& g)
{
    accountpage::drawPageTitle (g, "Welcome, back!", getWidth());
}
