#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Tells a button's owner whether the click it hears came from the second or a later press of a
    multi-click. Many users double-click every button: once the first click's work is done (an
    install of a small bundle ends at once), the second would undo it or order the asset again.
    A click from the keyboard is never a repeat. */
class RepeatClickFilter : private juce::MouseListener
{
public:
    /** Watches the button's presses until the filter is deleted; the button must outlive it. */
    explicit RepeatClickFilter (juce::Component& button);
    ~RepeatClickFilter() override;

    /** Whether the press that leads to the click being handled now is a repeat. */
    bool isRepeatClick() const { return repeatPress; }

private:
    // The framework tells a component's own handlers before its mouse listeners: a button clicks
    // on its release, between the press and the release that this filter hears.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::Component& button;
    bool repeatPress = false;

    JUCE_DECLARE_NON_COPYABLE (RepeatClickFilter)
};
