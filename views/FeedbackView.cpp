/*
 * Runs the feedback page as a small state machine with four states: editing, sending, sent and
 * failed. Send builds the text from the message and a system summary and starts one request. That
 * request's reply moves the page to sent or failed. Each state change shows either the form or a
 * ResultComponent covering the page, whose OK button returns to editing. Showing the page again
 * after a result also returns it to editing.
 */
#include "views/FeedbackView.h"

#include "catalogue/ApplicationManager.h"
#include "service/Endpoints.h"
#include "ui/Fonts.h"
#include "ui/Palette.h"
#include "views/Deferred.h"

namespace
{
constexpr const char* introText = "We love to hear what you think of us...\nYou can drop your likes, comments, suggestions, "
                                  "feature request, whishes or greetings here.";
constexpr juce::uint32 greyText = 0xff919191;
constexpr juce::uint32 fieldBackground = 0xff0f0f0f;
constexpr float titleHeight = 24.0f, titleKerning = 0.03f;
constexpr float introHeight = 14.0f, introKerning = 0.03f, introLineSpacing = 1.4f;
constexpr float fieldFontHeight = 18.0f, fieldLineSpacing = 1.3f;
constexpr float resultFontHeight = 18.0f, resultKerning = 0.05f, resultLineSpacing = 1.2f;
constexpr float fieldCorner = 5.0f;
constexpr int resultDelayMs = 1;
constexpr int resultBoxPadding = 10;

const juce::Rectangle<int> titleBounds { 46, 35, 300, 30 };
constexpr int introX = 46, introY = 70, introHeightPx = 50, introMargin = 80;
constexpr int fieldX = 56, fieldY = 130, fieldMarginX = 112, fieldMarginY = 240;
constexpr int sendRight = 126, sendBottom = 75, sendWidth = 80, sendHeight = 40;
constexpr int backdropX = 46, backdropY = 120, backdropMarginX = 92, backdropMarginY = 220;
}

FeedbackView::ResultComponent::ResultComponent (const juce::String& text) : message (text)
{
    messageBox.setReadOnly (true);
    messageBox.setMultiLine (true);
    messageBox.setLineSpacing (resultLineSpacing);
    messageBox.setFont (Fonts::regular (resultFontHeight, resultKerning));
    messageBox.setJustification (juce::Justification::centred);
    messageBox.setColour (juce::TextEditor::backgroundColourId, juce::Colour (palette::windowBackground));
    messageBox.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    addChildComponent (messageBox);
    addChildComponent (okButton);
    // The text is filled in and the children are shown on the first timer tick, not in the
    // constructor; the panel stays blank until then.
    startTimer (resultDelayMs);
}

void FeedbackView::ResultComponent::timerCallback()
{
    // Stopping the timer first makes this a one-off.
    stopTimer();
    messageBox.setText (message, true);
    resized();
    messageBox.setVisible (true);
    okButton.setVisible (true);
}

void FeedbackView::ResultComponent::resized()
{
    const auto textHeight = (int) std::ceil (messageBox.getTextHeight());
    // Centres the text and button block vertically. With a height of 400 and 60 pixels of text,
    // the block is 60+40+15+10 = 125, so top is 200-62 = 138. The box is 70 high and the button
    // sits at y 223.
    const auto top = getHeight() / 2 - (textHeight + buttonHeight + gap + resultBoxPadding) / 2;
    messageBox.setBounds (0, top, getWidth(), textHeight + resultBoxPadding);
    okButton.setBounds (getWidth() / 2 - buttonWidth / 2, top + textHeight + resultBoxPadding + gap, buttonWidth, buttonHeight);
}

FeedbackView::FeedbackView (ApplicationManager& applicationManager) : applications (applicationManager)
{
    title.setText ("Feedback", juce::dontSendNotification);
    title.setFont (Fonts::regular (titleHeight, titleKerning));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setColour (juce::Label::textColourId, juce::Colours::white);

    intro.setReadOnly (true);
    intro.setMultiLine (true);
    intro.setLineSpacing (introLineSpacing);
    intro.setFont (Fonts::regular (introHeight, introKerning));
    intro.setColour (juce::TextEditor::textColourId, juce::Colour (greyText));
    intro.setColour (juce::TextEditor::backgroundColourId, juce::Colour (palette::windowBackground));
    intro.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    intro.setText (introText, false);

    messageField.setMultiLine (true);
    messageField.setReturnKeyStartsNewLine (true);
    messageField.setLineSpacing (fieldLineSpacing);
    messageField.setFont (Fonts::regular (fieldFontHeight));
    messageField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldBackground));
    messageField.setTextToShowWhenEmpty ("Enter your feedback here...", juce::Colour (greyText));
    // Send is enabled only while the field holds text. It starts disabled because the field starts
    // empty.
    messageField.onTextChange = [this] { sendButton.setEnabled (messageField.getText().isNotEmpty()); };

    sendButton.setEnabled (false);
    sendButton.addListener (this);

    for (auto* child : std::initializer_list<juce::Component*> { &title, &intro, &messageField, &sendButton })
        addAndMakeVisible (child);

    setWantsKeyboardFocus (true);
}

FeedbackView::~FeedbackView()
{
    if (request != nullptr)
        request->removeListener (this);
}

juce::String FeedbackView::describeActiveHost() const
{
    const auto host = applications.getActiveApplication();

    // Without an active host the host line is just "-".
    if (host == nullptr)
        return "-\n";

    return "Resolume: " + host->getLabel() + " (" + juce::String (host->getMajorVersion()) + "."
           + juce::String (host->getMinorVersion()) + "." + juce::String (host->getMicroVersion()) + "."
           + juce::String (host->getRevision()) + ")\n";
}

juce::String FeedbackView::composeText() const
{
    return messageField.getText() + "\n\n" + "OS: " + juce::SystemStats::getOperatingSystemName() + "\n"
           + describeActiveHost() + "Version: " + endpoints::appVersionParameter;
}

void FeedbackView::send()
{
    // Only one request is in flight at a time; Send is also disabled while sending.
    if (request != nullptr)
        return;

    request = endpoints::createFeedbackRequest (composeText());
    request->addListener (this);
    request->start();
    setState (sending);
}

void FeedbackView::buttonClicked (juce::Button* button)
{
    if (button == &sendButton)
        send();
}

void FeedbackView::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response> response)
{
    // Replies to a request other than the current one are ignored.
    if (finished != request)
        return;

    request->removeListener (this);
    request.reset();
    constexpr int accepted = 200;
    // Counts as sent only when the response is OK and the status is exactly 200; anything else
    // counts as failed.
    setState (response->isOk() && response->getStatus() == accepted ? sent : failed);
}

void FeedbackView::setState (int newState)
{
    // Setting the same state again does nothing, so the result panel is not rebuilt.
    if (newState == state)
        return;

    state = newState;
    const auto editingForm = state == editing || state == sending;

    for (auto* child : std::initializer_list<juce::Component*> { &title, &intro, &messageField, &sendButton })
        child->setVisible (editingForm);

    // Any result panel is destroyed on every state change; only sent and failed create a new one
    // below.
    resultPanel.reset();

    if (state == editing)
        sendButton.setEnabled (messageField.getText().isNotEmpty());
    else if (state == sending)
        sendButton.setEnabled (false);
    else if (state == sent)
    {
        showResult (sentText);
        // The message is cleared only after a successful send; after a failure it is kept so the
        // user can try again.
        messageField.setText ({}, true);
    }
    else if (state == failed)
        showResult (failedText);

    repaint();
}

void FeedbackView::showResult (const juce::String& message)
{
    resultPanel = std::make_unique<ResultComponent> (message);
    // setState(editing) destroys the panel that owns this OK button, so the call goes through
    // deferWhileAlive rather than being made inside the button's own click handler.
    resultPanel->getOkButton().onClick = [this] { deferWhileAlive (this, [this] { setState (editing); }); };
    addAndMakeVisible (*resultPanel);
    resized();
}

void FeedbackView::resetWhenResultShows()
{
    // A page left on a result and then shown or reparented returns to an empty form; in the
    // editing and sending states nothing changes.
    if (state != sent && state != failed)
        return;

    messageField.setText ({}, true);
    setState (editing);
}

void FeedbackView::visibilityChanged() { resetWhenResultShows(); }
void FeedbackView::parentHierarchyChanged() { resetWhenResultShows(); }

void FeedbackView::resized()
{
    const auto w = getWidth(), h = getHeight();
    title.setBounds (titleBounds);
    intro.setBounds (introX, introY, w - introMargin, introHeightPx);
    // Clamped at zero, so a width under 112 or a height under 240 gives an empty field rather than
    // a negative size.
    messageField.setBounds (fieldX, fieldY, juce::jmax (0, w - fieldMarginX), juce::jmax (0, h - fieldMarginY));
    sendButton.setBounds (w - sendRight, h - sendBottom, sendWidth, sendHeight);

    if (resultPanel != nullptr)
        resultPanel->setBounds (getLocalBounds());
}

void FeedbackView::paint (juce::Graphics& g)
{
    // The rounded backdrop is drawn only while the form is showing.
    if (state != editing && state != sending)
        return;

    g.setColour (juce::Colour (fieldBackground));
    // The backdrop extends 10 pixels beyond the message field on every side: x 46 against 56,
    // width w-92 against w-112, and the same for the height.
    g.fillRoundedRectangle (juce::Rectangle<int> (backdropX, backdropY, getWidth() - backdropMarginX, getHeight() - backdropMarginY).toFloat(),
                            fieldCorner);
}
