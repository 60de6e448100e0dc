/*
 * Tests ImageDecoder against the framework's own PNG and JPEG formats. encode produces a solid 16
 * by 8 picture in a given format. writePng uses libpng to produce pictures whose bytes vary across
 * every component, so the decoder's output can be compared pixel by pixel with the framework's
 * loader. withPngWidth patches the header so a PNG claims a different width. Broken, truncated,
 * foreign-format and null inputs must all give an invalid image, and files must decode the same as
 * bytes.
 */
#include "service/ImageDecoder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::string encode (juce::ImageFileFormat& format, juce::Colour colour)
{
    // A 16 by 8 picture, filled with one colour below.
    juce::Image image (juce::Image::ARGB, 16, 8, false);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream out;
    format.writeImageToStream (image, out);
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

juce::Image decode (const std::string& bytes)
{
    return ImageDecoder::decode (bytes.data(), bytes.size());
}

/** The same PNG claiming another width, with a valid header checksum. */
std::string withPngWidth (std::string png, juce::uint32 width)
{
    // Per the PNG layout, the 8-byte signature and 4-byte length put the header type at 12 and the
    // width at 16; the checksum covers the 4 type bytes and 13 data bytes, 17 in all, and sits
    // right after them at 29.
    constexpr size_t widthOffset = 16, headerStart = 12, headerLength = 17;
    // Writes the width big-endian, e.g. 100000 (0x186A0) becomes 00 01 86 A0.
    for (int i = 0; i < 4; ++i)
        png[widthOffset + (size_t) i] = (char) ((width >> (24 - 8 * i)) & 0xff);

    // zlib's crc32 seeded with 0 gives the standard PNG chunk checksum.
    const auto crc = crc32 (0, reinterpret_cast<const Bytef*> (png.data() + headerStart), headerLength);
    for (int i = 0; i < 4; ++i)
        png[headerStart + headerLength + (size_t) i] = (char) ((crc >> (24 - 8 * i)) & 0xff);

    return png;
}

TEST (ImageDecoder, DecodesPngAndJpeg)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;

    const auto fromPng = decode (encode (png, juce::Colours::red));
    ASSERT_TRUE (fromPng.isValid());
    EXPECT_EQ (fromPng.getBounds(), juce::Rectangle<int> (16, 8));
    EXPECT_EQ (fromPng.getPixelAt (3, 3), juce::Colours::red);

    // Shows that alpha survives decoding; the blue check leaves a little slack below 255.
    const auto translucent = decode (encode (png, juce::Colours::blue.withAlpha ((juce::uint8) 128)));
    EXPECT_EQ (translucent.getPixelAt (1, 1).getAlpha(), 128);
    EXPECT_GT (translucent.getPixelAt (1, 1).getBlue(), 250);

    // JPEG is lossy, so green and red are checked against loose bounds rather than exact values.
    const auto fromJpeg = decode (encode (jpeg, juce::Colours::green));
    ASSERT_TRUE (fromJpeg.isValid());
    EXPECT_EQ (fromJpeg.getWidth(), 16);
    EXPECT_GT (fromJpeg.getPixelAt (3, 3).getGreen(), 100);
    EXPECT_LT (fromJpeg.getPixelAt (3, 3).getRed(), 30);
}

/** An 8-bit PNG of the layout given, written by libpng, with every component varying. */
std::string writePng (png_uint_32 format, int width, int height)
{
    png_image png;
    // The simplified libpng API needs the control struct zeroed before use.
    std::memset (&png, 0, sizeof (png));
    png.version = PNG_IMAGE_VERSION;
    png.width = (png_uint_32) width;
    png.height = (png_uint_32) height;
    png.format = format;

    const auto rowBytes = (size_t) PNG_IMAGE_ROW_STRIDE (png);
    std::vector<unsigned char> pixels (PNG_IMAGE_SIZE (png));

    // Example with 37 RGB pixels per row (111 bytes): byte 0 is 0, byte 1 is 37, and byte 111 is
    // (4107 + 1) % 256 = 12; the row term shifts each row so rows differ.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = (unsigned char) ((i * 37 + i / rowBytes) % 256);

    png_alloc_size_t size = 0;
    // The macro first works out the encoded size, which sizes the buffer; the real write then
    // stores its exact size, which the resize applies.
    png_image_write_get_memory_size (png, size, 0, pixels.data(), 0, nullptr);
    std::string bytes (size, '\0');
    EXPECT_NE (0, png_image_write_to_memory (&png, bytes.data(), &size, 0, pixels.data(), 0, nullptr));
    bytes.resize (size);
    return bytes;
}

TEST (ImageDecoder, PngPicturesMatchTheFrameworksLoaderAndKeepRgbWithoutAlpha)
{
    // Each colour component may differ from the framework's result by at most 1.
    constexpr int width = 37, height = 11, tolerance = 1;
    const std::vector<std::pair<const char*, png_uint_32>> layouts {
        { "rgb", PNG_FORMAT_RGB },
        { "rgba", PNG_FORMAT_RGBA },
        { "grey", PNG_FORMAT_GRAY },
        { "grey and alpha", PNG_FORMAT_GA },
    };

    for (const auto& [name, layout] : layouts)
    {
        const auto bytes = writePng (layout, width, height);
        juce::MemoryInputStream input (bytes.data(), bytes.size(), false);
        const auto expected = juce::PNGImageFormat().decodeImage (input);
        const auto decoded = decode (bytes);

        ASSERT_TRUE (expected.isValid()) << name;
        ASSERT_TRUE (decoded.isValid()) << name;
        // Layouts with an alpha flag must decode to ARGB and the others to RGB.
        EXPECT_EQ (decoded.getFormat(), (layout & PNG_FORMAT_FLAG_ALPHA) != 0 ? juce::Image::ARGB : juce::Image::RGB) << name;
        EXPECT_EQ (decoded.getFormat(), expected.getFormat()) << name;
        ASSERT_EQ (decoded.getBounds(), expected.getBounds()) << name;

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto a = decoded.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                ASSERT_LE (std::abs (a.getAlpha() - b.getAlpha()), tolerance) << name << " at " << x << "," << y;
                ASSERT_LE (std::abs (a.getRed() - b.getRed()), tolerance) << name << " at " << x << "," << y;
                ASSERT_LE (std::abs (a.getGreen() - b.getGreen()), tolerance) << name << " at " << x << "," << y;
                ASSERT_LE (std::abs (a.getBlue() - b.getBlue()), tolerance) << name << " at " << x << "," << y;
            }
        }
    }
}

TEST (ImageDecoder, BrokenBytesGiveNoImageAndNeverCrash)
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    const auto goodPng = encode (png, juce::Colours::red);
    const auto goodJpeg = encode (jpeg, juce::Colours::red);

    // Every case, including truncated, padded and mismatched data and pictures of other formats,
    // must give an invalid image.
    const std::vector<std::pair<const char*, std::string>> cases {
        { "empty", {} },
        { "text", "not a picture at all" },
        { "html error page", "<html><body>404</body></html>" },
        { "png cut in half", goodPng.substr (0, goodPng.size() / 2) },
        { "png cut after the header", goodPng.substr (0, 40) },
        { "png with damaged data", goodPng.substr (0, 45) + std::string (goodPng.size() - 45, '\x7f') },
        { "loose png marker", std::string ("xPNG") + std::string (64, '\0') },
        { "jpeg cut in half", goodJpeg.substr (0, goodJpeg.size() / 2) },
        { "jpeg marker only", std::string ("\xff\xd8", 2) },
        { "jpeg with damaged data", goodJpeg.substr (0, 20) + std::string (goodJpeg.size() - 20, '\x13') },
        { "png claiming a huge width", withPngWidth (goodPng, 100000) },
        // Pictures in other formats are refused; the framework's GIF reader wrote past its buffer
        // on the first and asked for gigabytes on the second.
        { "gif with an lzw code size of 20",
          std::string ("GIF89a\x01\x00\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x14\x03\xff\xff\xff\x00", 29) },
        { "gif of 65535 by 65535", std::string ("GIF89a\xff\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\xff\xff\xff\xff\x00", 23) },
        { "valid one-pixel gif",
          std::string ("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;", 35) },
    };

    for (const auto& [name, bytes] : cases)
        EXPECT_FALSE (decode (bytes).isValid()) << name;

    // A null pointer with a nonzero size must also give an invalid image.
    EXPECT_FALSE (ImageDecoder::decode (nullptr, 10).isValid());
}

TEST (ImageDecoder, FilesDecodeLikeBytes)
{
    juce::PNGImageFormat png;
    const auto bytes = encode (png, juce::Colours::yellow);
    juce::TemporaryFile file;
    ASSERT_TRUE (file.getFile().replaceWithData (bytes.data(), bytes.size()));

    // A valid file decodes, while a missing path and a directory both give an invalid image.
    EXPECT_EQ (ImageDecoder::decodeFile (file.getFile()).getPixelAt (0, 0), juce::Colours::yellow);
    EXPECT_FALSE (ImageDecoder::decodeFile (file.getFile().getSiblingFile ("absent.png")).isValid());
    EXPECT_FALSE (ImageDecoder::decodeFile (file.getFile().getParentDirectory()).isValid());
}
}
