/*
 * Turns PNG or JPEG bytes into a framework image, chosen by the first bytes, and refuses any
 * picture over the side or pixel limits before its pixels are allocated. PNG goes through libpng's
 * simplified API straight into the image rows and is then premultiplied. JPEG is read by readJpeg
 * into a packed RGB buffer, with errors that jump back instead of ending the process, and is then
 * copied into an RGB image. Every failure ends in a null image.
 */
#include "service/ImageDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace
{
// Bytes per pixel of the packed buffer that readJpeg fills, since it asks libjpeg for RGB output.
constexpr int rgbBytes = 3;

// libpng writes the framework's pixel layouts directly: blue, green, red (and alpha) in memory.
static_assert (juce::PixelARGB::indexB == 0 && juce::PixelARGB::indexG == 1 && juce::PixelARGB::indexR == 2
                   && juce::PixelARGB::indexA == 3,
               "ARGB pixels are stored as BGRA");
static_assert (juce::PixelRGB::indexB == 0 && juce::PixelRGB::indexG == 1 && juce::PixelRGB::indexR == 2,
               "RGB pixels are stored as BGR");
// These libpng layout names match the orders asserted above, so the decoded rows need no channel
// swap.
constexpr png_uint_32 argbLayout = PNG_FORMAT_BGRA;
constexpr png_uint_32 rgbLayout = PNG_FORMAT_BGR;

// As loose as the framework's own format tests, so that every picture they would take is decoded here.
bool looksLikePng (const unsigned char* bytes, size_t size)
{
    return size >= 4 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

// 0xFF 0xD8 is the JPEG start-of-image marker; nothing more is checked before libjpeg reads the
// header.
bool looksLikeJpeg (const unsigned char* bytes, size_t size)
{
    return size >= 2 && bytes[0] == 0xff && bytes[1] == 0xd8;
}

// The manager comes first, so the pointer libjpeg keeps in err also addresses the whole struct and
// its jump buffer.
struct JpegErrors
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Takes the place of libjpeg's default fatal handler, which would end the process, and jumps back
// to the setjmp in readJpeg instead of returning.
void jpegFail (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegErrors*> (info->err)->jump, 1);
}

void jpegSilence (j_common_ptr) {}

/** Only plain C data lives in this frame, so the library's error jump skips no destructor. */
bool readJpeg (const void* data, size_t size, std::vector<unsigned char>& pixels, JDIMENSION& width, JDIMENSION& height)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    std::memset (&info, 0, sizeof (info));
    info.err = jpeg_std_error (&errors.manager);
    errors.manager.error_exit = jpegFail;
    errors.manager.output_message = jpegSilence;

    // setjmp returns 0 on the first call and 1 when jpegFail jumps back, so this branch is the
    // cleanup for every fatal error in the calls below.
    if (setjmp (errors.jump) != 0)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    jpeg_create_decompress (&info);
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);

    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    // RGB output gives three bytes per pixel whatever the file's colour space, and the output size
    // is known here, before any pixel is decoded or buffered.
    info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions (&info);
    width = info.output_width;
    height = info.output_height;

    // Same limits as acceptableSize: 20000 x 100 fails on its side, and 10000 x 10000 gives
    // 100,000,000 pixels, above maxPixels of 67,108,864.
    if (width == 0 || height == 0 || width > (JDIMENSION) ImageDecoder::maxSide || height > (JDIMENSION) ImageDecoder::maxSide
        || (juce::int64) width * height > ImageDecoder::maxPixels)
    {
        jpeg_destroy_decompress (&info);
        return false;
    }

    pixels.resize ((size_t) width * height * rgbBytes);
    jpeg_start_decompress (&info);

    // One scanline per call, written at its row offset in the packed buffer.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = pixels.data() + (size_t) info.output_scanline * width * rgbBytes;
        jpeg_read_scanlines (&info, &row, 1);
    }

    jpeg_finish_decompress (&info);
    jpeg_destroy_decompress (&info);
    return true;
}
}

// The product is taken in 64 bits, so it cannot overflow: 16384 x 16384 passes both side checks
// but gives 268,435,456 pixels and is refused, while 8192 x 8192 equals maxPixels and is accepted.
bool ImageDecoder::acceptableSize (juce::int64 width, juce::int64 height)
{
    return width > 0 && height > 0 && width <= maxSide && height <= maxSide && width * height <= maxPixels;
}

juce::Image ImageDecoder::decode (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return {};

    const auto* bytes = static_cast<const unsigned char*> (data);

    if (looksLikePng (bytes, size))
        return decodePng (data, size);

    if (looksLikeJpeg (bytes, size))
        return decodeJpeg (data, size);

    return {};
}

juce::Image ImageDecoder::decodeFile (const juce::File& file)
{
    juce::MemoryBlock bytes;

    if (! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return decode (bytes.getData(), bytes.getSize());
}

juce::Image ImageDecoder::decodePng (const void* data, size_t size)
{
    png_image png;
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;

    // Reads only the header, which gives the size checked next.
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};

    if (! acceptableSize (png.width, png.height))
    {
        png_image_free (&png);
        return {};
    }

    // A picture without alpha (no alpha channel and no transparent colour) stays RGB, as the
    // framework's own loader keeps it.
    const auto hasAlpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Setting format asks libpng to convert to that layout while decoding; the row stride it takes
    // counts components, which for these 8-bit layouts are bytes.
    png.format = hasAlpha ? argbLayout : rgbLayout;
    juce::Image image (hasAlpha ? juce::Image::ARGB : juce::Image::RGB, (int) png.width, (int) png.height, false);
    const juce::Image::BitmapData target (image, juce::Image::BitmapData::readWrite);

    // Straight into the image's own rows: no second buffer of the picture's full size.
    if (png_image_finish_read (&png, nullptr, target.data, target.lineStride, nullptr) == 0)
    {
        png_image_free (&png);
        return {};
    }

    // libpng delivers straight alpha, while the framework's ARGB pixels are premultiplied, so each
    // pixel is converted in place.
    if (hasAlpha)
        for (int y = 0; y < target.height; ++y)
            for (int x = 0; x < target.width; ++x)
                reinterpret_cast<juce::PixelARGB*> (target.getPixelPointer (x, y))->premultiply();

    return image;
}

juce::Image ImageDecoder::decodeJpeg (const void* data, size_t size)
{
    std::vector<unsigned char> pixels;
    JDIMENSION width = 0, height = 0;

    if (! readJpeg (data, size, pixels, width, height))
        return {};

    // The image rows have their own stride and BGR order, so the packed R, G, B bytes are copied
    // one pixel at a time, and setARGB puts each channel in its place.
    juce::Image image (juce::Image::RGB, (int) width, (int) height, false);
    const juce::Image::BitmapData target (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* source = pixels.data() + (size_t) y * width * rgbBytes;

        for (int x = 0; x < image.getWidth(); ++x, source += rgbBytes)
            reinterpret_cast<juce::PixelRGB*> (target.getPixelPointer (x, y))->setARGB (0xff, source[0], source[1], source[2]);
    }

    return image;
}
