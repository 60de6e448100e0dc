/*
 * Shows a web picture filling the whole tile on a black background, with mouse clicks passing
 * through it to the tile.
 */
#include "views/FrontPageImageItem.h"

FrontPageImageItem::FrontPageImageItem (const juce::String& title, const juce::String& imageUrl, const juce::String& tag)
    : FrontPageItem (title, tag)
{
    image.setBackgroundColour (juce::Colours::black);
    image.setPlacement (juce::RectanglePlacement::fillDestination);
    // The picture takes no clicks, so presses reach the FrontPageItem underneath.
    image.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (image);
    image.setUrl (juce::URL (imageUrl));
}

void FrontPageImageItem::resized()
{
    image.setBounds (getLocalBounds());
}
