#pragma once

#include <juce_graphics/juce_graphics.h>

/** Decodes downloaded or cached picture bytes without trusting them. The framework's PNG and JPEG
    readers, built over the system's libpng and libjpeg, crash on a corrupt file (their error
    handlers return where the libraries require a jump), so PNG and JPEG are decoded here with the
    libraries' own safe error handling. Other formats are refused: the framework's GIF reader
    writes past its buffers and ignores the size limits on hostile files. Any thread. */
class ImageDecoder
{
public:
    /** Larger pictures are refused rather than decoded. */
    static constexpr int maxSide = 16384;
    static constexpr juce::int64 maxPixels = 64 * 1024 * 1024;

    /** A null image when the bytes are not a picture that decodes whole. */
    static juce::Image decode (const void* data, size_t size);
    static juce::Image decodeFile (const juce::File& file);

private:
    static juce::Image decodePng (const void* data, size_t size);
    static juce::Image decodeJpeg (const void* data, size_t size);
    static bool acceptableSize (juce::int64 width, juce::int64 height);
};
