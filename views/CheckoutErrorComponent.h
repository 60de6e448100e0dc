#pragma once

#include "ui/CheckoutButton.h"
#include "views/ClosablePanel.h"

/** The checkout's failure panel, with the checkout's own button. */
class CheckoutErrorComponent : public ClosablePanel<CheckoutButton>
{
public:
    static constexpr int closeButtonHeight = 38;

    explicit CheckoutErrorComponent (const juce::String& message) : ClosablePanel (message, closeButtonHeight) {}
};
