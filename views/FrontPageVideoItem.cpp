#include "views/FrontPageVideoItem.h"

FrontPageVideoItem::FrontPageVideoItem (const juce::String& title, const juce::String& videoUrl, const juce::String& tag)
    : FrontPageItem (title, tag)
{
    player.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (player);
    player.load (juce::URL (videoUrl));
}

void FrontPageVideoItem::resized()
{
    player.setBounds (getLocalBounds());
}
