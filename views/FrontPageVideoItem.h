#pragma once

#include "platform/VideoPlayer.h"
#include "ui/WebImage.h"
#include "views/FrontPageItem.h"

/** A front-page tile playing a video over its whole area, in a loop. Until the first frame shows
    (while the video engine starts, or the video opens) the tile shows its poster picture; a video
    that fails leaves the title band over the poster, or over black when there is none. The video
    plays only while the tile shows on the screen: a tile whose page is left, hidden or never
    shown pauses it. */
class FrontPageVideoItem : public FrontPageItem,
                           private juce::ComponentMovementWatcher
{
public:
    FrontPageVideoItem (const juce::String& title, const juce::String& videoUrl, const juce::String& posterUrl,
                        const juce::String& tag, VideoEngine& engine = VideoEngine::getInstance());

    void resized() override;

    VideoPlayer& getPlayer() { return player; }
    WebImage& getPoster() { return poster; }

private:
    void showPosterUntilPlaying();

    void componentVisibilityChanged() override;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override {}

    WebImage poster;
    VideoPlayer player;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FrontPageVideoItem)
};
