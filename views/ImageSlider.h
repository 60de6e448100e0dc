#pragma once

#include "ui/SlideButton.h"
#include "ui/VideoButton.h"
#include "ui/WebImage.h"
#include "views/BrowserView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The media area of an asset's page: a large picture over a strip of thumbnails that two arrow
    buttons scroll while held, and, for an asset with a video, a video slide that replaces the
    picture by an embedded browser playing the video through the program's page video.html. */
class ImageSlider : public juce::Component,
                    private juce::Timer,
                    public BrowserView::Listener
{
public:
    static constexpr int thumbnailWidth = 123;
    static constexpr int thumbnailHeight = 70;
    static constexpr int thumbnailPitch = 143;
    static constexpr int buttonWidth = 45;
    static constexpr int scrollStep = 10;
    static constexpr int scrollIntervalMs = 16;
    /** The native browser never reaches above this line of the window. */
    static constexpr int videoTopLimit = 70;
    static constexpr double pictureRatio = 0.5652;
    static constexpr const char* videoSlideName = "video";

    ImageSlider();
    ~ImageSlider() override;

    void setSlides (const juce::StringArray& imageUrls, const juce::StringArray& videoIds);
    void select (WebImage* slide);
    bool isVideoShown() const;
    void updateVideoBounds();

    /** The page that plays a video: video.html beside the program, with the id in its query. */
    static juce::URL makeVideoPageUrl (const juce::String& videoId);

    void linkOpened (const juce::String& url) override;

    void resized() override;
    void paint (juce::Graphics& g) override;
    void parentHierarchyChanged() override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    const juce::Array<WebImage*>& getThumbnails() const { return thumbnails; }
    WebImage* getSelected() const { return selected; }
    BrowserView* getVideoView() const { return videoView.get(); }
    WebImage& getPicture() { return picture; }
    juce::Component& getStrip() { return strip; }
    SlideButton& getLeftButton() { return leftButton; }
    SlideButton& getRightButton() { return rightButton; }
    int getStripWidth() const { return stripWidth; }

private:
    void timerCallback() override;
    void scrollStrip (int step);
    WebImage* addThumbnail (const juce::String& url, const juce::String& suffix);
    WebImage* findThumbnail (juce::Component* component) const;
    static bool isVideoSlide (const juce::Component* slide);
    int getPictureHeight() const;

    std::unique_ptr<BrowserView> videoView;
    juce::OwnedArray<WebImage> ownedThumbnails;
    juce::Array<WebImage*> thumbnails;
    juce::StringArray slideUrls;
    WebImage picture;
    VideoButton playIcon;
    bool firstSlide = true;
    juce::String videoId;
    juce::Component strip;
    SlideButton leftButton { 10 };
    SlideButton rightButton { 11 };
    int scrollDirection = 0;
    int stripWidth = 0;
    WebImage* selected = nullptr;
    WebImage* pressedSlide = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageSlider)
};
