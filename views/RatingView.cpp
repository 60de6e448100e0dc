/*
 * Shows one of three states in one area: the comment form, a thanks text, or a failure text with
 * Ok back to the form. Send starts a single request at a time, and its finish picks the thanks or
 * the failure state. The pending request is held until it finishes or the view is destroyed; the
 * destructor unhooks and cancels it. The comment text is never cleared, so after a failure and Ok
 * the form still holds it and Send is enabled again.
 */
#include "views/RatingView.h"

#include "catalogue/Plugin.h"
#include "catalogue/Rating.h"
#include "service/Endpoints.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace
{
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 35;
constexpr int formBottomGap = 55;
constexpr int labelGap = 90;
constexpr int okButtonTop = 40;
constexpr float kerning = 0.03f;
constexpr float labelFontHeight = 14.0f;
constexpr float textFontHeight = 16.0f;
constexpr float lineSpacing = 1.3f;
constexpr juce::uint32 dimText = 0xff919191;
constexpr juce::uint32 brightText = 0xffdddddd;
/** The window background darkened by this factor on each colour channel. */
constexpr float editorDarkening = 0.71428573f;

// Scales red, green and blue by editorDarkening and keeps alpha; a channel of 100 becomes 71, as
// the cast truncates.
juce::Colour darkened (juce::Colour colour)
{
    return juce::Colour ((juce::uint8) (colour.getRed() * editorDarkening),
                         (juce::uint8) (colour.getGreen() * editorDarkening),
                         (juce::uint8) (colour.getBlue() * editorDarkening),
                         colour.getAlpha());
}

// Shared by both editors so that font, line spacing, wrapping and text colour are the same and
// only the background differs.
void styleTextArea (juce::TextEditor& editor, juce::Colour background)
{
    editor.setMultiLine (true, true);
    editor.setLineSpacing (lineSpacing);
    editor.setFont (Fonts::regular (textFontHeight));
    editor.setPopupMenuEnabled (false);
    editor.setColour (juce::TextEditor::backgroundColourId, background);
    editor.setColour (juce::TextEditor::textColourId, juce::Colour (brightText));
}
}

RatingView::RatingView (std::shared_ptr<Plugin> ratedAsset, const juce::String& authorFirstName)
    : asset (std::move (ratedAsset))
{
    authorLabel.setText ("Your name \"" + authorFirstName + "\" will be used as author.", juce::dontSendNotification);
    authorLabel.setFont (Fonts::regular (labelFontHeight, kerning));
    authorLabel.setJustificationType (juce::Justification::centredRight);
    authorLabel.setColour (juce::Label::textColourId, juce::Colour (dimText));

    // The comment editor gets the darkened window background, the result editor the plain one.
    styleTextArea (commentEditor, darkened (juce::Colour (palette::windowBackground)));
    commentEditor.setReturnKeyStartsNewLine (true);
    commentEditor.setTextToShowWhenEmpty ("Enter your comment here...", juce::Colour (dimText));
    commentEditor.onTextChange = [this] { updateSendButton(); };

    styleTextArea (resultEditor, juce::Colour (palette::windowBackground));
    // Disabled, so the thanks or failure text cannot be edited.
    resultEditor.setEnabled (false);

    sendButton.onClick = [this] { send(); };
    okButton.onClick = [this] { showForm(); };

    // All children start hidden; showForm then makes the form's three visible and sets Send from
    // the empty comment, so it starts disabled.
    for (auto* child : std::initializer_list<juce::Component*> { &commentEditor, &resultEditor, &sendButton, &authorLabel, &okButton })
        addChildComponent (child);

    showForm();
}

RatingView::~RatingView()
{
    // The listener goes first, so whatever cancel reports does not reach this view while it is
    // being destroyed.
    if (request != nullptr)
    {
        request->removeListener (this);
        request->cancel();
    }
}

void RatingView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Both editors take the same area above a 55-pixel strip, and only one is visible at a time.
    // With a 400 by 300 view they are 245 tall, Send sits at x 320 and y 265, and Ok at x 160 and
    // y 40.
    commentEditor.setBounds (0, 0, w, h - formBottomGap);
    resultEditor.setBounds (0, 0, w, h - formBottomGap);
    sendButton.setBounds (w - buttonWidth, h - buttonHeight, buttonWidth, buttonHeight);
    authorLabel.setBounds (0, h - buttonHeight, w - labelGap, buttonHeight);
    okButton.setBounds ((int) (w * 0.5 - buttonWidth / 2), okButtonTop, buttonWidth, buttonHeight);
}

void RatingView::updateSendButton()
{
    sendButton.setEnabled (commentEditor.getText().isNotEmpty());
}

void RatingView::showForm()
{
    okButton.setVisible (false);
    resultEditor.setVisible (false);
    authorLabel.setVisible (true);
    sendButton.setVisible (true);
    commentEditor.setVisible (true);
    updateSendButton();
}

void RatingView::send()
{
    // One request at a time: a second click before the first finishes does nothing, besides Send
    // being disabled below.
    if (request != nullptr)
        return;

    // The comment is posted with Rating::noRating as its star value.
    request = endpoints::createRateAssetRequest (asset->getId(), Rating::noRating, commentEditor.getText());
    request->addListener (this);
    request->start();
    sendButton.setEnabled (false);
}

void RatingView::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response)
{
    // Only the request this view started is taken; it is dropped before the status is read, so a
    // later send can start a new one.
    if (finished != request)
        return;

    request->removeListener (this);
    request.reset();

    // Only 200 and 201 count as success; any other status shows failureText with Ok.
    constexpr int ok = 200, created = 201;
    const auto status = response->getStatus();

    if (status != ok && status != created)
    {
        showMessage (failureText);
        return;
    }

    // The rating parsed from the answer's JSON is stored on the asset.
    asset->setRating (*Rating::fromVar (response->getJson()));
    showThanks();
}

// No Ok button here: after thanks the form does not come back.
void RatingView::showThanks()
{
    sendButton.setVisible (false);
    commentEditor.setVisible (false);
    okButton.setVisible (false);
    authorLabel.setVisible (false);
    resultEditor.setJustification (juce::Justification::topLeft);
    resultEditor.setText (thanksText, false);
    resultEditor.setVisible (true);
}

// Centred and with Ok, which calls showForm with the comment still in the editor.
void RatingView::showMessage (const juce::String& text)
{
    sendButton.setVisible (false);
    commentEditor.setVisible (false);
    authorLabel.setVisible (false);
    okButton.setVisible (true);
    resultEditor.setJustification (juce::Justification::centred);
    resultEditor.setText (text, false);
    resultEditor.setVisible (true);
}
