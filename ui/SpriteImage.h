#pragma once

#include "service/ImageRequest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** An animated preview played from a sprite sheet fetched from a URL: frames of 288 x 162 pixels,
    five to a row, left to right and then top to bottom. */
class SpriteImage : public juce::Component,
                    public Request::Listener,
                    private juce::Timer
{
public:
    static constexpr int frameWidth = 288;
    static constexpr int frameHeight = 162;
    static constexpr int framesPerRow = 5;
    static constexpr int frameIntervalMs = 28;
    static constexpr int maxRetries = 4;
    static constexpr float aspectRatio = 1.7777778f;

    SpriteImage();
    ~SpriteImage() override;

    /** Only http and https are fetched. The sheet always loads through a request, from the cache
        file when there is one. */
    void setUrl (juce::URL newUrl);
    void play();
    void stop();

    bool isPlaying() const { return playing; }
    int getFrame() const { return frame; }
    int getNumFrames() const;
    const juce::Image& getImage() const { return image; }
    bool isLoading() const { return request != nullptr; }
    const juce::File& getCacheFile() const { return cacheFile; }

    /** Where a frame lies in the sheet. */
    static juce::Rectangle<int> getFrameArea (int frameIndex);
    /** Where a frame is drawn in a component of the given size: 16:9, covering it, centred. */
    static juce::Rectangle<int> getDestination (int width, int height);

    void paint (juce::Graphics&) override;

    void requestFinished (std::shared_ptr<Request>, std::shared_ptr<Response>) override;

private:
    void timerCallback() override;
    void dropRequest();

    int frame = 0;
    int retryCount = 0;
    juce::Image image;
    juce::URL url;
    juce::File cacheFile;
    std::shared_ptr<ImageRequest> request;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE (SpriteImage)
};
