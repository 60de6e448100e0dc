/*
 * Builds a video tile from a poster picture and a video player, both filling the tile. The
 * player's state callback hides the poster once playback runs. The movement watcher's visibility
 * callback pauses the player whenever the tile is not showing.
 */
#include "views/FrontPageVideoItem.h"

FrontPageVideoItem::FrontPageVideoItem (const juce::String& title, const juce::String& videoUrl, const juce::String& posterUrl,
                                        const juce::String& tag, VideoEngine& engine)
    : FrontPageItem (title, tag),
      juce::ComponentMovementWatcher (this),
      player (engine)
{
    poster.setBackgroundColour (juce::Colours::black);
    poster.setPlacement (juce::RectanglePlacement::fillDestination);
    // Neither child takes clicks, so a click anywhere reaches the tile button.
    poster.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (poster);
    poster.setUrl (juce::URL (posterUrl));

    player.setInterceptsMouseClicks (false, false);
    player.onStateChange = [this] { showPosterUntilPlaying(); };
    addAndMakeVisible (player);
    // A tile that is not yet on screen, which is normally the case during construction, starts
    // paused. Later changes come through componentVisibilityChanged.
    player.setPaused (! isShowing());
    player.load (juce::URL (videoUrl));
}

void FrontPageVideoItem::componentVisibilityChanged()
{
    player.setPaused (! isShowing());
}

void FrontPageVideoItem::showPosterUntilPlaying()
{
    // The poster shows in every player state except playing, so it returns if playback stops or
    // fails.
    poster.setVisible (player.getState() != VideoPlayer::State::playing);
}

void FrontPageVideoItem::resized()
{
    poster.setBounds (getLocalBounds());
    player.setBounds (getLocalBounds());
}
