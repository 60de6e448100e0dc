/*
 * Looks a picture up in the in-memory image cache by file and target size. Only on a miss does it
 * download the picture, decode it from the response or from the target file, fit it to the size
 * and cache the result.
 */
#include "service/ImageRequest.h"

#include "service/ImageDecoder.h"

namespace
{
constexpr int httpOk = 200;
}

void ImageRequest::setSize (int newWidth, int newHeight, int newPlacement)
{
    width = newWidth;
    height = newHeight;
    placement = newPlacement;
}

// Width, height and placement are part of the key, so one file fitted to two sizes is cached
// twice.
juce::int64 ImageRequest::imageCacheHash() const
{
    return (targetFile.getFullPathName() + juce::String (width) + juce::String (height) + juce::String (placement))
        .hashCode64();
}

void ImageRequest::perform (ProgressCallback* callback)
{
    const auto key = imageCacheHash();
    const auto cached = juce::ImageCache::getFromHashCode (key);

    if (cached.isValid())
    {
        image = cached;
        return;
    }

    Request::perform (callback);

    if (! fetchedSuccessfully())
        return;

    image = keepInMemory ? ImageDecoder::decode (response->getData().getData(), response->getData().getSize())
                         : ImageDecoder::decodeFile (targetFile);

    fitToSize();

    // A null image is not cached, so a failed decode is tried again next time.
    if (image.isValid())
        juce::ImageCache::addImageToCache (image, key);
}

bool ImageRequest::fetchedSuccessfully() const
{
    if (isCancelled() || ! response->isOk())
        return false;

    // The scheme test matches both http and https, which also need status 200; other schemes pass
    // on the response alone.
    if (getUrl().getScheme().contains ("http") && response->getStatus() != httpOk)
        return false;

    return targetFile.existsAsFile();
}

void ImageRequest::fitToSize()
{
    if (! image.isValid() || width <= 1 || height <= 1)
        return;

    // Example: a 400 x 200 picture with size 100 x 100, centred, fits to 100 x 50; jmax keeps a
    // very thin result at least 1 pixel.
    const auto fitted = juce::RectanglePlacement (placement)
                            .appliedTo (image.getBounds().toFloat(), juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height));

    image = image.rescaled (juce::jmax (1, (int) fitted.getWidth()), juce::jmax (1, (int) fitted.getHeight()));
}
