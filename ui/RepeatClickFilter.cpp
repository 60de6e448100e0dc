/*
 * Listens to one button's mouse: a press counted as a second or later click marks a repeat, and
 * any release clears the mark again.
 */
#include "ui/RepeatClickFilter.h"

RepeatClickFilter::RepeatClickFilter (juce::Component& watched) : button (watched)
{
    button.addMouseListener (this, false);
}

RepeatClickFilter::~RepeatClickFilter()
{
    button.removeMouseListener (this);
}

void RepeatClickFilter::mouseDown (const juce::MouseEvent& event)
{
    repeatPress = event.getNumberOfClicks() > 1;
}

void RepeatClickFilter::mouseUp (const juce::MouseEvent&)
{
    repeatPress = false;
}
