#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The orange action button of the checkout panels: filled for the main action, an outline that
    fills under the pointer for the secondary one. */
class CheckoutButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    /** Set by the owner. */
    bool filled = false;

protected:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE (CheckoutButton)
};
