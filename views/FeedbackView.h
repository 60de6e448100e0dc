#pragma once

#include "service/Request.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ApplicationManager;

/** The feedback page: a free-text form sent to the store with a short description of the user's
    system, then a thank-you or failure message that the user dismisses. */
class FeedbackView : public juce::Component,
                     public juce::Button::Listener,
                     public Request::Listener
{
public:
    enum State
    {
        editing = 0,
        sending = 1,
        sent = 2,
        failed = 3
    };

    static constexpr const char* sentText = "Thanks for your feedback :)\n\n We'll get back to you soon!";
    static constexpr const char* failedText = "Failed to send your feeback.\n\nAre you connected to the internet?";

    /** The message panel that covers the page after sending. */
    class ResultComponent : public juce::Component,
                            private juce::Timer
    {
    public:
        static constexpr int buttonWidth = 80;
        static constexpr int buttonHeight = 40;
        static constexpr int gap = 15;

        explicit ResultComponent (const juce::String& message);

        juce::TextButton& getOkButton() { return okButton; }
        const juce::TextEditor& getMessageBox() const { return messageBox; }
        void resized() override;

    private:
        void timerCallback() override;

        juce::String message;
        juce::TextEditor messageBox;
        juce::TextButton okButton { "Ok" };

        JUCE_DECLARE_NON_COPYABLE (ResultComponent)
    };

    /** The active host's version goes along with each message. */
    explicit FeedbackView (ApplicationManager& applications);
    ~FeedbackView() override;

    int getState() const { return state; }
    void setState (int newState);
    void send();

    /** The text sent: the message, then the system, the active host and the program's version. */
    juce::String composeText() const;

    juce::TextEditor& getMessageField() { return messageField; }
    juce::TextButton& getSendButton() { return sendButton; }
    ResultComponent* getResultPanel() const { return resultPanel.get(); }

    void buttonClicked (juce::Button*) override;
    void requestFinished (std::shared_ptr<Request> request, std::shared_ptr<Response> response) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    juce::String describeActiveHost() const;
    void showResult (const juce::String& message);
    void resetWhenResultShows();

    ApplicationManager& applications;
    int state = editing;
    juce::Label title;
    juce::TextEditor intro;
    juce::TextEditor messageField;
    juce::TextButton sendButton { "Send" };
    std::unique_ptr<ResultComponent> resultPanel;
    std::shared_ptr<Request> request;

    JUCE_DECLARE_NON_COPYABLE (FeedbackView)
};
