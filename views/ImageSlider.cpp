/*
 * Lays out a large picture over a thumbnail strip that the two arrow buttons scroll while they are
 * held. The slider receives the mouse events of its thumbnails and arrows through mouse listeners.
 * It finds the thumbnail hit by walking up from the event component. A press records the
 * thumbnail, a held arrow drives a timer, and the release selects the recorded thumbnail and stops
 * the timer. Selecting the video slide puts a browser view in place of the picture. Selecting any
 * other slide destroys that view and loads the slide's image.
 */
#include "views/ImageSlider.h"

#include "platform/SystemBrowser.h"

namespace
{
constexpr float dimmedAlpha = 0.6f;
constexpr juce::uint32 thumbnailBackground = 0x33000000;
constexpr juce::uint32 pictureBackground = 0x66000000;
constexpr juce::uint32 cornerColour = 0xff202020;
constexpr const char* videoPageName = "video.html";
}

ImageSlider::ImageSlider()
{
    picture.setPlacement (juce::RectanglePlacement::centred);
    picture.setBackgroundColour (juce::Colour (pictureBackground));
    picture.setCornerColour (juce::Colour (cornerColour));
    playIcon.setInterceptsMouseClicks (false, false);

    for (auto* child : std::initializer_list<juce::Component*> { &picture, &strip, &leftButton, &rightButton })
        addAndMakeVisible (child);

    // The second argument delivers events from the arrows' nested children as well.
    leftButton.addMouseListener (this, true);
    rightButton.addMouseListener (this, true);
    // The strip starts at x = 0, so there is nothing to its left yet.
    leftButton.setVisible (false);
    setOpaque (false);
}

ImageSlider::~ImageSlider()
{
    if (videoView != nullptr)
        videoView->removeListener (this);
}

WebImage* ImageSlider::addThumbnail (const juce::String& url, const juce::String& suffix)
{
    auto* slide = ownedThumbnails.add (std::make_unique<WebImage>());
    slide->setPlacement (juce::RectanglePlacement::centred);
    slide->setCornerColour (juce::Colour (cornerColour));
    slide->onLoaded = [this] (WebImage&) { resized(); };
    slide->setUrl (juce::URL (url), suffix);
    slide->addMouseListener (this, true);
    slide->setAlpha (dimmedAlpha);
    strip.addAndMakeVisible (slide);
    // thumbnails mirrors ownedThumbnails in order. The slideUrls entry at the same index holds the
    // URL that select loads into the picture.
    thumbnails.add (slide);
    slideUrls.add (url);
    return slide;
}

void ImageSlider::setSlides (const juce::StringArray& imageUrls, const juce::StringArray& videoIds)
{
    // Only the first video id is ever used.
    if (! videoIds.isEmpty())
        videoId = videoIds[0];

    for (const auto& url : imageUrls)
    {
        auto* slide = addThumbnail (url, {});
        slide->setBackgroundColour (juce::Colour (thumbnailBackground));

        // Only the first image becomes selected and fills the picture. The video slide, if any, is
        // added right after it at index 1, sharing the first image's URL. firstSlide is never
        // reset, so a later call adds no video slide.
        if (! firstSlide)
            continue;

        selected = slide;
        slide->setAlpha (1.0f);
        picture.onLoaded = [this] (WebImage&) { resized(); };
        picture.setUrl (juce::URL (url), "big");
        firstSlide = false;

        if (videoId.isNotEmpty())
        {
            auto* video = addThumbnail (url, "video_thumbnail");
            video->setName (videoSlideName);
            video->addAndMakeVisible (playIcon);
            playIcon.setBounds (0, 0, thumbnailWidth, thumbnailHeight);
        }
    }

    for (int i = 0; i < thumbnails.size(); ++i)
        thumbnails[i]->setBounds (thumbnailPitch * i, 0, thumbnailWidth, thumbnailHeight);

    // Each thumbnail takes one pitch, minus the gap after the last one. For example, 3 thumbnails
    // give 3 * 143 - 20 = 409.
    stripWidth = thumbnails.size() * thumbnailPitch - (thumbnailPitch - thumbnailWidth);
    resized();
}

juce::URL ImageSlider::makeVideoPageUrl (const juce::String& id)
{
    const auto page = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getSiblingFile (videoPageName);
    return juce::URL (page).withParameter ("videoId", id);
}

bool ImageSlider::isVideoSlide (const juce::Component* slide)
{
    return slide != nullptr && slide->getName().contains (videoSlideName);
}

bool ImageSlider::isVideoShown() const
{
    return isVideoSlide (selected);
}

void ImageSlider::select (WebImage* slide)
{
    // Any non-video slide drops the browser view and shows the picture again.
    if (slide != nullptr && ! isVideoSlide (slide))
    {
        if (videoView != nullptr)
        {
            videoView->removeListener (this);
            videoView.reset();
            repaint();
        }

        picture.setVisible (true);
        picture.setUrl (juce::URL (slideUrls[thumbnails.indexOf (slide)]));
    }
    else if (slide != nullptr)
    {
        // The browser view is created only once per video selection. resized then places it
        // through updateVideoBounds.
        if (videoView == nullptr)
        {
            videoView = std::make_unique<BrowserView>();
            videoView->addListener (this);
            videoView->loadUrl (makeVideoPageUrl (videoId));
            addAndMakeVisible (*videoView);
            picture.setVisible (false);
            repaint();
        }

        resized();
    }

    // A release that is not over a thumbnail changes no selection but still stops the scroll
    // timer.
    if (slide != nullptr)
    {
        selected = slide;

        // The new selection keeps its alpha, which mouseEnter has already set to 1.
        for (auto* other : thumbnails)
            if (other != slide)
                other->setAlpha (dimmedAlpha);
    }

    stopTimer();
}

void ImageSlider::linkOpened (const juce::String& url)
{
    if (! BrowserView::opensInSystemBrowser (url))
        SystemBrowser::get().open (juce::URL::createWithoutParsing (url));
}

WebImage* ImageSlider::findThumbnail (juce::Component* component) const
{
    // Walks up from the event component to the nearest ancestor that is one of the thumbnails. An
    // event on the play icon therefore counts as the video thumbnail.
    for (auto* c = component; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* slide = dynamic_cast<WebImage*> (c); slide != nullptr && thumbnails.contains (slide))
            return slide;

    return nullptr;
}

void ImageSlider::mouseEnter (const juce::MouseEvent& e)
{
    if (auto* slide = findThumbnail (e.eventComponent))
        slide->setAlpha (1.0f);
}

void ImageSlider::mouseExit (const juce::MouseEvent& e)
{
    if (auto* slide = findThumbnail (e.eventComponent); slide != nullptr && slide != selected)
        slide->setAlpha (dimmedAlpha);
}

void ImageSlider::mouseDown (const juce::MouseEvent& e)
{
    // The thumbnail is recorded at press time, and mouseUp selects it wherever the pointer is
    // released.
    pressedSlide = findThumbnail (e.eventComponent);

    // The right arrow moves the strip left (negative steps) to reveal later thumbnails.
    if (rightButton.isParentOf (e.eventComponent) || e.eventComponent == &rightButton)
        scrollDirection = -1;
    else if (leftButton.isParentOf (e.eventComponent) || e.eventComponent == &leftButton)
        scrollDirection = 1;
    else
        return;

    // Each 16 ms tick moves the strip by 10 px until mouseUp stops the timer.
    startTimer (scrollIntervalMs);
}

void ImageSlider::mouseUp (const juce::MouseEvent&)
{
    select (std::exchange (pressedSlide, nullptr));
}

void ImageSlider::timerCallback()
{
    scrollStrip (scrollDirection * scrollStep);
}

void ImageSlider::scrollStrip (int step)
{
    const auto w = getWidth();
    const auto x = strip.getX();
    auto next = x + step;

    // The strip can move left only until its end meets the right edge, and then the right arrow
    // hides. For example, w = 300 and stripWidth = 409 give a minimum x of -109. When the strip is
    // narrower than w, the next check clamps x to 0 and both arrows hide.
    if (next <= w - stripWidth)
    {
        rightButton.setVisible (false);
        next = w - stripWidth;
    }
    else
    {
        rightButton.setVisible (true);
    }

    if (next >= 0)
    {
        leftButton.setVisible (false);
        next = 0;
    }
    else
    {
        leftButton.setVisible (true);
    }

    // The width uses the previous x, so the strip always reaches past the slider's right edge.
    strip.setBounds (next, getHeight() - thumbnailHeight, std::abs (x) + w, thumbnailHeight);
}

int ImageSlider::getPictureHeight() const
{
    // For example, a width of 1000 gives a picture 565 high.
    return (int) (getWidth() * pictureRatio);
}

void ImageSlider::resized()
{
    updateVideoBounds();
    picture.setBounds (0, 0, getWidth(), getPictureHeight());
    scrollStrip (0);
    leftButton.setBounds (0, getHeight() - thumbnailHeight, buttonWidth, thumbnailHeight);
    rightButton.setBounds (getWidth() - buttonWidth, getHeight() - thumbnailHeight, buttonWidth, thumbnailHeight);
}

void ImageSlider::updateVideoBounds()
{
    if (videoView == nullptr)
        return;

    // The slider's top in window coordinates. The browser is cut down so that it starts no higher
    // than videoTopLimit.
    const auto top = getTopLevelComponent()->getLocalPoint (this, juce::Point<int>()).y;
    // For example, top = 30 gives hidden = 40, so a picture 565 high puts the browser at y = 40
    // with height 525.
    const auto hidden = top >= videoTopLimit ? 0 : videoTopLimit - top;
    const auto height = getPictureHeight() - hidden;
    videoView->setVisible (height > 0);
    // The bounds keep at least 1 pixel of height even while the view is hidden.
    videoView->setBounds (0, hidden, getWidth(), juce::jmax (height, 1));
}

void ImageSlider::paint (juce::Graphics& g)
{
    // Black fills the browser's area behind it.
    if (videoView != nullptr)
    {
        g.setColour (juce::Colours::black);
        g.fillRect (videoView->getBounds());
    }
}

void ImageSlider::parentHierarchyChanged()
{
    // Leaving the screen while the video shows selects the first thumbnail, an image, which
    // destroys the browser view.
    if (isVideoShown() && ! isShowing() && ! thumbnails.isEmpty())
        select (thumbnails.getFirst());
}
