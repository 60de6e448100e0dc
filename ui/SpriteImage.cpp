/*
 * Loads a sprite sheet through a pooled image request, from the cache file when there is one, else
 * from the URL into that file. A finished request fills image; an unusable result deletes the
 * cache file and reloads up to maxRetries times. play starts a timer that steps frame through the
 * sheet, and paint copies that frame's cell into a 16:9 area covering the component.
 */
#include "ui/SpriteImage.h"

#include "service/RequestPool.h"
#include "ui/ImageCacheFolder.h"

namespace
{
constexpr float half = 0.5f;
}

SpriteImage::SpriteImage() = default;

SpriteImage::~SpriteImage()
{
    dropRequest();
}

// Does nothing while nothing loads; otherwise it stops listening before cancelling and then drops
// its hold on the request.
void SpriteImage::dropRequest()
{
    if (request == nullptr)
        return;

    request->removeListener (this);
    request->cancel();
    request.reset();
}

int SpriteImage::getNumFrames() const
{
    if (! image.isValid())
        return 0;

    // Only whole rows count: a sheet 810 pixels high holds 5 rows, so 25 frames; an invalid image
    // has 0.
    return image.getHeight() / frameHeight * framesPerRow;
}

juce::Rectangle<int> SpriteImage::getFrameArea (int frameIndex)
{
    // Frame 7 lies in column 2 of row 1: (576, 162, 288, 162).
    return { (frameIndex % framesPerRow) * frameWidth, (frameIndex / framesPerRow) * frameHeight, frameWidth, frameHeight };
}

// Scales one side up so that the 16:9 frame covers the area, then centres it. For 400 x 300 the
// ratio 1.33 is below 1.78, so dw becomes 533.3 and the result is (-66, 0, 533, 300). A height of
// 0 leaves (0, 0, width, 0).
juce::Rectangle<int> SpriteImage::getDestination (int width, int height)
{
    auto dw = (float) width;
    auto dh = (float) height;

    if (height > 0)
    {
        const auto ratio = (float) width / (float) height;

        if (ratio > aspectRatio)
            dh = (float) width / aspectRatio;
        else if (ratio < aspectRatio)
            dw = (float) height * aspectRatio;
    }

    return { (int) (((float) width - dw) * half), (int) (((float) height - dh) * half), (int) dw, (int) dh };
}

void SpriteImage::setUrl (juce::URL newUrl)
{
    // Setting the same URL again keeps the image and any load in progress.
    if (newUrl == url)
        return;

    image = {};
    url = newUrl;

    // A load for the previous URL must never land on top of the new one.
    dropRequest();

    // An empty or unfetchable URL leaves no image; the repaint clears what was drawn.
    if (url.toString (true).isEmpty() || ! isFetchableImageUrl (url))
    {
        repaint();
        return;
    }

    cacheFile = getImageCacheFolder().getChildFile (makeImageCacheKey (url, {}));
    const auto source = cacheFile.existsAsFile() ? juce::URL (cacheFile) : url;

    request = RequestPool::getInstance()->createImageRequest (source);
    request->setMethod (Request::Get);
    request->setTargetFile (cacheFile, true);
    request->setResponseKind (Request::File);
    request->addListener (this);
    request->start();
}

void SpriteImage::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response>)
{
    // Only the request this sprite last started counts; any earlier one is ignored.
    if (finished.get() != request.get())
        return;

    request->removeListener (this);
    image = request->getImage();
    request.reset();

    if (image.isValid())
    {
        retryCount = 0;
    }
    else if (retryCount < maxRetries && cacheFile.existsAsFile())
    {
        ++retryCount;
        cacheFile.deleteFile();
        const auto previous = url;
        url = juce::URL();
        setUrl (previous);
    }
    else
    {
        // A file that did not yield a sheet is never kept: it would be found broken next time.
        cacheFile.deleteFile();
    }

    repaint();
}

void SpriteImage::play()
{
    // An empty URL never plays, and a second call while playing does not restart at frame 0.
    if (playing || url.toString (true).isEmpty())
        return;

    playing = true;
    frame = 0;
    setVisible (true);
    startTimer (frameIntervalMs);
    repaint();
}

void SpriteImage::stop()
{
    if (! playing)
        return;

    playing = false;
    stopTimer();
    setVisible (false);
}

void SpriteImage::timerCallback()
{
    // With no image getNumFrames is 0, so frame stays at 0 until the sheet arrives.
    if (++frame >= getNumFrames())
        frame = 0;

    // If something else hid the component, the timer stops itself here instead of ticking unseen.
    if (! isVisible())
    {
        playing = false;
        stopTimer();
        return;
    }

    repaint();
}

void SpriteImage::paint (juce::Graphics& g)
{
    // Draws nothing until the sheet has loaded, and nothing once stopped.
    if (! image.isValid() || ! playing)
        return;

    const auto source = getFrameArea (frame);
    const auto destination = getDestination (getWidth(), getHeight());
    g.drawImage (image, destination.getX(), destination.getY(), destination.getWidth(), destination.getHeight(),
                 source.getX(), source.getY(), source.getWidth(), source.getHeight());
}
