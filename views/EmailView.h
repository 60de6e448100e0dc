#pragma once

#include "catalogue/User.h"
#include "service/Request.h"
#include "ui/FlatTextButton.h"
#include "views/WizardPage.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The wizard's first page: the user's e-mail address, looked up at the store to tell an existing
    account from a new one. A signed-in user is signed out first. Whenever the page shows, its field
    takes the keys once it is on the screen. */
class EmailView : public juce::Component,
                  public WizardPage,
                  public Request::Listener,
                  public juce::TextEditor::Listener,
                  public User::Listener
{
public:
    static constexpr const char* emptyAddressText = "Please fill in your email address.";
    static constexpr const char* connectionText = "Failed to reach server. Are you connected to the internet?";
    static constexpr const char* invalidAddressText = "Please provide a valid email address.";
    static constexpr const char* invalidResponseText = "Server returned invalid response.";

    EmailView (Wizard& wizard, std::shared_ptr<User> user);
    ~EmailView() override;

    void submit();
    void showError (const juce::String& message);
    void reset() override;

    bool isBusy() const { return busy; }
    juce::TextEditor& getEmailField() { return emailField; }
    juce::TextButton& getNextButton() { return nextButton; }
    FlatTextButton& getHelpButton() { return helpButton; }
    juce::String getErrorText() const { return errorLine.getText(); }

    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void logoutFinished (juce::String message) override;

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

private:
    void focusField();
    void requestAddressLookup (const juce::String& address);
    void handleReply (const Response& response);
    void releaseRequest();

    std::shared_ptr<User> user;
    FlatTextButton helpButton { {}, "Need help?", 14 };
    juce::TextEditor prompt, errorLine, emailField;
    juce::TextButton nextButton { "next" };
    bool busy = false;
    std::shared_ptr<Request> request;
    juce::String lookupAddress;

    JUCE_DECLARE_NON_COPYABLE (EmailView)
};
