/*
 * Runs the wizard's e-mail page, which checks an address with the store. A submit first signs out
 * any signed-in user and waits for logoutFinished. It then starts one lookup request and handles
 * the reply in handleReply. A 200 or 404 reply stores the address on the user and moves the wizard
 * on. Any other outcome goes through showError, which clears busy, logs the error and shows the
 * help button.
 */
#include "views/EmailView.h"

#include "service/Endpoints.h"
#include "service/Zentrolytics.h"
#include "views/AccountPage.h"

namespace
{
constexpr const char* promptText = "Please enter your e-mail address.";
constexpr float promptFontHeight = 25.0f, promptLineSpacing = 1.2f;
constexpr float errorFontHeight = 18.0f, fieldFontHeight = 25.0f;
constexpr int promptY = 535, promptHeight = 28;
constexpr int fieldHalfWidth = 200, fieldY = 620, fieldWidth = 400, fieldHeight = 40;
constexpr int nextOffset = 60, buttonY = 690, buttonWidth = 140, buttonHeight = 40;
constexpr int errorAbove = 41, errorHeight = 20;
constexpr int helpHalfWidth = 60, helpBottom = 50, helpWidth = 120, helpHeight = 30;
// The three store replies the page tells apart: 200 means an account exists, 404 means none does,
// 422 means the address was rejected.
constexpr int statusFound = 200, statusNotFound = 404, statusInvalid = 422;
}

EmailView::EmailView (Wizard& owner, std::shared_ptr<User> signedInUser)
    : WizardPage (owner), user (std::move (signedInUser))
{
    setName ("EmailView");

    helpButton.justification = juce::Justification::centred;
    helpButton.onClick = [] { accountpage::openStorePage ("/help"); };

    accountpage::styleCaption (prompt, promptFontHeight, true);
    prompt.setLineSpacing (promptLineSpacing);
    prompt.setText (promptText, false);
    accountpage::styleCaption (errorLine, errorFontHeight, false);

    accountpage::styleField (emailField, fieldFontHeight, "E-mail");
    emailField.addListener (this);
    nextButton.onClick = [this] { submit(); };

    for (auto* child : std::initializer_list<juce::Component*> { &prompt, &errorLine, &emailField, &nextButton })
        addAndMakeVisible (child);

    // The help button starts hidden and only appears once showError has run.
    addChildComponent (helpButton);
}

EmailView::~EmailView()
{
    // Removes the listener in case the page goes away while a logout it started is still pending.
    user->removeListener (this);
    releaseRequest();
}

void EmailView::submit()
{
    // busy is set from the start of a submit until a reply or an error arrives, so a second Next
    // or Return in that time is ignored.
    if (busy)
        return;

    const auto address = emailField.getText();

    if (address.isEmpty())
    {
        showError (emptyAddressText);
        return;
    }

    errorLine.clear();
    busy = true;
    // The address is kept so the logout path and the reply use the text that was submitted, even
    // if the field changes while waiting.
    lookupAddress = address;

    if (user->isSignedIn())
    {
        // The listener is added only for this logout and removed again in logoutFinished, so the
        // lookup starts only after sign-out has finished.
        user->addListener (this);
        user->logout();
        return;
    }

    requestAddressLookup (address);
}

void EmailView::logoutFinished (juce::String message)
{
    user->removeListener (this);

    // A non-empty message means the logout failed: the lookup is not made and busy is cleared
    // through showError.
    if (message.isNotEmpty())
        showError (message);
    else
        requestAddressLookup (lookupAddress);
}

void EmailView::requestAddressLookup (const juce::String& address)
{
    // Drops any earlier request and its listener first, so at most one lookup is ever being
    // listened to.
    releaseRequest();
    request = endpoints::createEmailLookupRequest (address);
    request->addListener (this);
    request->start();
}

void EmailView::releaseRequest()
{
    if (request == nullptr)
        return;

    request->removeListener (this);
    request.reset();
}

void EmailView::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response)
{
    // Replies to a request that has since been replaced or released are ignored.
    if (finished != request)
        return;

    // The request is released before the reply is handled, so a new submit made from the error
    // state starts cleanly.
    releaseRequest();
    handleReply (*response);
}

void EmailView::handleReply (const Response& response)
{
    if (! response.isOk())
    {
        showError (connectionText);
        return;
    }

    const auto status = response.getStatus();

    if (status == statusFound || status == statusNotFound)
    {
        // The answer belongs to the address that was asked about, whatever the field holds by now.
        user->setEmail (lookupAddress);
        busy = false;
        reset();
        wizard.next (status == statusFound ? Wizard::userFound : Wizard::userNotFound);
        return;
    }

    if (status == statusInvalid)
    {
        showError (invalidAddressText);
        return;
    }

    // For any other status, the server's "message" property is shown when it is a non-empty
    // string; otherwise the generic invalid-response text is shown.
    const auto message = response.getJson().getProperty ("message", {});
    showError (message.isString() && message.toString().isNotEmpty() ? message.toString() : juce::String (invalidResponseText));
}

void EmailView::showError (const juce::String& message)
{
    busy = false;
    errorLine.setText (message, false);

    if (auto* analytics = Zentrolytics::getInstance())
        analytics->logError ("email", message);

    helpButton.setVisible (true);
}

void EmailView::reset()
{
    emailField.setText ({}, true);
    errorLine.clear();
}

void EmailView::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &emailField)
        submit();
}

void EmailView::mouseUp (const juce::MouseEvent&)
{
    focusField();
}

void EmailView::parentHierarchyChanged()
{
    focusField();
}

void EmailView::visibilityChanged()
{
    focusField();
}

// Only a field on the screen can take the focus: the framework drops a request made before (the
// page is made visible before the wizard is added to the window).
void EmailView::focusField()
{
    if (emailField.isShowing())
        emailField.grabKeyboardFocus();
}

void EmailView::resized()
{
    const auto w = getWidth(), h = getHeight();
    prompt.setBounds (0, promptY, w, promptHeight);
    // Centres the 400-wide field: with a width of 1000 it starts at x 300. The Next button starts
    // at x 560 and the error line sits at y 579, just above the field.
    emailField.setBounds (w / 2 - fieldHalfWidth, fieldY, fieldWidth, fieldHeight);
    nextButton.setBounds (w / 2 + nextOffset, buttonY, buttonWidth, buttonHeight);
    errorLine.setBounds (0, emailField.getY() - errorAbove, w, errorHeight);
    helpButton.setBounds (w / 2 - helpHalfWidth, h - helpBottom, helpWidth, helpHeight);
}

void EmailView::paint (juce::Graphics& g)
{
    accountpage::drawPageTitle (g, "Welcome!", getWidth());
}
