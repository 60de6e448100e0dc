/*
 * Shows a centred message with a button of the template's type beneath it, built with the text
 * "Close". The owner sets the button's action through getCloseButton. The constructor fixes the
 * label's text and font and keeps the button height, and resized places both parts around the
 * vertical middle each time the size changes.
 */
#pragma once

#include "ui/Fonts.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A failure message centred over the page it covers, with a "Close" button below whose action the
    owner sets. It paints nothing of its own. */
template <typename CloseButton>
class ClosablePanel : public juce::Component
{
public:
    static constexpr float fontHeight = 16.0f;
    static constexpr float kerning = 0.05f;
    static constexpr int labelAbove = 50;
    static constexpr int labelHeight = 50;
    static constexpr int buttonWidth = 80;
    static constexpr int buttonBelow = 15;

    ClosablePanel (const juce::String& message, int closeButtonHeight) : buttonHeight (closeButtonHeight)
    {
        label.setText (message, juce::dontSendNotification);
        label.setFont (Fonts::regular (fontHeight, kerning));
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
        addAndMakeVisible (closeButton);
    }

    CloseButton& getCloseButton() { return closeButton; }
    juce::String getMessage() const { return label.getText(); }

    void resized() override
    {
        const auto w = getWidth(), h = getHeight();
        /* For a 600 by 400 panel the label spans y 150 to 200, so it ends at the middle. The
           button sits below it at x 260, y 215. */
        label.setBounds (0, h / 2 - labelAbove, w, labelHeight);
        closeButton.setBounds (w / 2 - buttonWidth / 2, h / 2 + buttonBelow, buttonWidth, buttonHeight);
    }

private:
    juce::Label label;
    CloseButton closeButton { "Close" };
    const int buttonHeight;

    JUCE_DECLARE_NON_COPYABLE (ClosablePanel)
};
