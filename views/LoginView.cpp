/*
 * Keeps the account box in step with the shared User. The constructor registers as the user's
 * listener and sets up the fields and buttons, and each User callback ends in update(), which
 * shows either the sign-in controls or the sign-out button and account link. A sign-in sends the
 * typed address and password to User::login, from the button or from Return in the password field.
 * paint draws the signed-in address.
 */
#include "views/LoginView.h"

#include "ui/FlashMessage.h"
#include "ui/Fonts.h"
#include "views/AccountPage.h"

namespace
{
constexpr float fieldFontHeight = 18.0f;
constexpr float addressFontHeight = 18.0f;
constexpr juce::uint32 addressColour = 0xffea946a;

const juce::Rectangle<int> emailBounds { 70, 5, 250, 30 };
const juce::Rectangle<int> passwordBounds { 70, 45, 250, 30 };
const juce::Rectangle<int> buttonBounds { 70, 95, 100, 30 };
const juce::Rectangle<int> forgotBounds { 200, 95, 200, 30 };
const juce::Rectangle<int> accountBounds { 70, 45, 250, 30 };
const juce::Rectangle<int> addressBounds { 70, 5, 400, 30 };
}

LoginView::LoginView (std::shared_ptr<User> signedInUser) : user (std::move (signedInUser))
{
    user->addListener (this);

    accountpage::styleField (emailField, fieldFontHeight, "E-mail");
    accountpage::styleField (passwordField, fieldFontHeight, "Password");
    passwordField.setPasswordCharacter ('*');
    passwordField.addListener (this);

    for (auto* button : std::initializer_list<juce::Button*> { &signInButton, &signOutButton, &forgotLink, &accountLink })
        button->addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &emailField, &passwordField, &signInButton, &forgotLink, &accountLink })
        addAndMakeVisible (child);

    addChildComponent (signOutButton);
    // Sets the first visibility from the user's current state, so a user who is already signed in
    // does not see the sign-in fields until a callback arrives.
    update();
}

LoginView::~LoginView()
{
    user->removeListener (this);
}

void LoginView::update()
{
    // While a sign-in runs, only the button text changes, so the fields and buttons keep the
    // visibility they had when it began.
    if (signingIn || user->isLoggingIn())
    {
        signInButton.setButtonText (workingText);
        repaint();
        return;
    }

    const auto signedIn = user->isSignedIn();

    for (auto* child : std::initializer_list<juce::Component*> { &signInButton, &emailField, &passwordField, &forgotLink })
        child->setVisible (! signedIn);

    signOutButton.setVisible (signedIn);
    accountLink.setVisible (signedIn);

    // The sign-in button is hidden while signed in, so its text is reset from workingText only in
    // the signed-out case.
    if (! signedIn)
        signInButton.setButtonText (signInText);

    repaint();
}

void LoginView::signIn()
{
    user->login (emailField.getText(), passwordField.getText());
}

void LoginView::buttonClicked (juce::Button* button)
{
    if (button == &signInButton)
        signIn();
    else if (button == &signOutButton)
        user->logout();
    else if (button == &forgotLink)
        accountpage::openStorePage ("/password/lost");
    else if (button == &accountLink)
        accountpage::openStorePage ("/account");
}

void LoginView::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &passwordField)
        signIn();
}

void LoginView::loginStarted()
{
    signingIn = true;
    update();
}

// An empty message counts as success. signingIn is cleared before update(), so update() leaves the
// working state and shows the outcome.
void LoginView::loginFinished (juce::String message, juce::String)
{
    signingIn = false;

    // A signed-in or signed-out box keeps no password around for the next person at the desk.
    if (message.isEmpty())
        passwordField.clear();
    else
        FlashMessage::show (message, failureSeconds);

    update();
}

void LoginView::loggedOut (juce::String)
{
    passwordField.clear();
    update();
}

void LoginView::resized()
{
    emailField.setBounds (emailBounds);
    passwordField.setBounds (passwordBounds);
    signInButton.setBounds (buttonBounds);
    signOutButton.setBounds (buttonBounds);
    forgotLink.setBounds (forgotBounds);
    accountLink.setBounds (accountBounds);
}

void LoginView::paint (juce::Graphics& g)
{
    // Only the signed-in state draws the address, and it draws it into the space the e-mail field
    // takes while signed out.
    if (! user->isSignedIn())
        return;

    g.setColour (juce::Colour (addressColour));
    g.setFont (Fonts::regular (addressFontHeight));
    g.drawText (user->getEmail(), addressBounds, juce::Justification::centredLeft, true);
}
