#pragma once

#include "service/Request.h"

#include <juce_graphics/juce_graphics.h>

/** A download of a picture that is decoded, fitted to a size and kept in the in-memory image cache
    on the worker thread, so that a picture shown twice is decoded once. */
class ImageRequest : public Request
{
public:
    static constexpr int defaultPlacement = juce::RectanglePlacement::centred;

    using Request::Request;

    void perform (ProgressCallback* callback) override;

    /** Width or height of 1 or less keeps the decoded size. */
    void setSize (int newWidth, int newHeight, int newPlacement = defaultPlacement);
    juce::Image getImage() const { return image; }

    /** The in-memory cache key for a file at a size. */
    juce::int64 imageCacheHash() const;

private:
    bool fetchedSuccessfully() const;
    void fitToSize();

    juce::Image image;
    int width = -1, height = -1;
    int placement = defaultPlacement;
};
