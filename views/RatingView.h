#pragma once

#include "service/Request.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Plugin;

/** The comment form of an owned asset that the user has not reviewed: the comment is posted to the
    store's ratings without a star value; a thanks text or an error with "Ok" back to the form
    follows. */
class RatingView : public juce::Component,
                   public Request::Listener
{
public:
    static constexpr const char* failureText = "Something went wrong, try again later.";
    static constexpr const char* thanksText = "Thanks for your comment :)\nWe will review your comment.";

    /** The author's name is the signed-in user's first name, read once. */
    RatingView (std::shared_ptr<Plugin> asset, const juce::String& authorFirstName);
    ~RatingView() override;

    void resized() override;
    void requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response) override;

    juce::TextEditor& getCommentEditor() { return commentEditor; }
    const juce::TextEditor& getResultEditor() const { return resultEditor; }
    juce::Label& getAuthorLabel() { return authorLabel; }
    juce::TextButton& getSendButton() { return sendButton; }
    juce::TextButton& getOkButton() { return okButton; }

private:
    void showForm();
    void send();
    void showThanks();
    void showMessage (const juce::String& text);
    void updateSendButton();

    std::shared_ptr<Plugin> asset;
    std::shared_ptr<Request> request;
    juce::Label authorLabel;
    juce::TextEditor commentEditor;
    juce::TextEditor resultEditor;
    juce::TextButton okButton { "Ok" };
    juce::TextButton sendButton { "Send" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RatingView)
};
