#pragma once

#include "platform/VideoPlayer.h"
#include "views/FrontPageItem.h"

/** A front-page tile playing a video over its whole area from the moment it opens, in a loop. A
    video that fails leaves the tile's title band over an empty area. */
class FrontPageVideoItem : public FrontPageItem
{
public:
    FrontPageVideoItem (const juce::String& title, const juce::String& videoUrl, const juce::String& tag);

    void resized() override;

    VideoPlayer& getPlayer() { return player; }

private:
    VideoPlayer player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrontPageVideoItem)
};
