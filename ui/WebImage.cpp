#include "ui/WebImage.h"

#include "service/RequestPool.h"
#include "ui/ImageCacheFolder.h"

namespace
{
// Control points of a radius-5 corner curve lie this far from the corner.
constexpr float cornerControl = 2.25f;
}

WebImage::WebImage() = default;

WebImage::~WebImage()
{
    dropRequest();
}

void WebImage::setBackgroundColour (juce::Colour colour)
{
    backgroundColour = colour;
    hasBackground = true;
}

void WebImage::setCornerColour (juce::Colour colour)
{
    cornerColour = colour;
    hasCorners = true;
}

void WebImage::dropRequest()
{
    if (request == nullptr)
        return;

    request->removeListener (this);
    request->cancel();
    request.reset();
}

std::shared_ptr<ImageRequest> WebImage::makeRequest (const juce::URL& source)
{
    fittedSize = { getWidth(), getHeight() };
    auto made = RequestPool::getInstance()->createImageRequest (source);
    made->setMethod (Request::Get);
    made->setSize (fittedSize.x, fittedSize.y, placement);
    made->setTargetFile (cacheFile, true);
    made->setResponseKind (Request::File);
    return made;
}

void WebImage::setUrl (juce::URL newUrl, const juce::String& newSuffix)
{
    const auto newKey = makeImageCacheKey (newUrl, newSuffix);

    if (newKey == key && newUrl.toString (true).isNotEmpty())
        return;

    image = {};
    url = newUrl;
    suffix = newSuffix;
    key = newKey;

    // A load for the previous URL must never land on top of the new one, also when the new URL is
    // empty.
    dropRequest();

    if (url.toString (true).isEmpty() || ! isFetchableImageUrl (url))
    {
        repaint();
        return;
    }

    cacheFile = getImageCacheFolder().getChildFile (key);
    const auto cached = cacheFile.existsAsFile();

    // A cached file is read and decoded on a worker like a download, never on the message thread.
    request = makeRequest (cached ? juce::URL (cacheFile) : url);

    if (cached)
    {
        // Fitted to this size once already: shown at once, as it needs no decoding.
        image = juce::ImageCache::getFromHashCode (request->imageCacheHash());

        if (image.isValid())
        {
            request.reset();
            repaint();
            return;
        }
    }

    request->addListener (this);
    request->start();
}

void WebImage::requestFinished (std::shared_ptr<Request> finished, std::shared_ptr<Response>)
{
    if (finished.get() != request.get())
        return;

    request->removeListener (this);
    image = request->getImage();
    request.reset();
    repaint();

    if (image.isValid())
    {
        retryCount = 0;

        if (onLoaded)
            onLoaded (*this);

        return;
    }

    // A file that did not yield a picture is never kept: it would be found broken next time.
    cacheFile.deleteFile();

    if (retryCount < maxRetries)
    {
        key.clear();
        ++retryCount;
        setUrl (url, suffix);
    }
}

void WebImage::paint (juce::Graphics& g)
{
    if (hasBackground)
        g.fillAll (backgroundColour);

    g.setColour (juce::Colours::white);

    if (image.isValid())
        paintImage (g);

    if (hasCorners)
        paintCorners (g);
}

bool WebImage::isFittedToSize() const
{
    return fittedSize.x > 1 && fittedSize.y > 1 && fittedSize == juce::Point<int> (getWidth(), getHeight());
}

void WebImage::paintImage (juce::Graphics& g) const
{
    if (! isFittedToSize())
    {
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement (placement));
        return;
    }

    // Drawn pixel for pixel at a whole-pixel position: scaling it again at every paint is what
    // fitting it once saves.
    const auto alignment = placement & ~(juce::RectanglePlacement::stretchToFit | juce::RectanglePlacement::fillDestination);
    const auto area = juce::RectanglePlacement (alignment | juce::RectanglePlacement::doNotResize)
                          .appliedTo (image.getBounds(), getLocalBounds());
    g.drawImageAt (image, area.getX(), area.getY());
}

void WebImage::paintCorners (juce::Graphics& g) const
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto r = cornerRadius;
    const auto c = cornerControl;

    juce::Path corners;
    corners.startNewSubPath (0.0f, 0.0f);
    corners.lineTo (0.0f, r);
    corners.cubicTo (0.0f, c, c, 0.0f, r, 0.0f);
    corners.closeSubPath();

    corners.startNewSubPath (w, 0.0f);
    corners.lineTo (w - r, 0.0f);
    corners.cubicTo (w - c, 0.0f, w, c, w, r);
    corners.closeSubPath();

    corners.startNewSubPath (w, h);
    corners.lineTo (w, h - r);
    corners.cubicTo (w, h - c, w - c, h, w - r, h);
    corners.closeSubPath();

    corners.startNewSubPath (0.0f, h);
    corners.lineTo (r, h);
    corners.cubicTo (c, h, 0.0f, h - c, 0.0f, h - r);
    corners.closeSubPath();

    g.setColour (cornerColour);
    g.fillPath (corners);
}
