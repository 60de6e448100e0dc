/*
 * Fuzz target: decodes each input as a picture and stops the run when a decoded picture has a side
 * longer than ImageDecoder::maxSide.
 */
#include "fuzz/FuzzSupport.h"
#include "service/ImageDecoder.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto image = ImageDecoder::decode (data, size);

    if (image.isValid() && (image.getWidth() > ImageDecoder::maxSide || image.getHeight() > ImageDecoder::maxSide))
        fuzzsupport::fail ("picture beyond the size limit");

    return 0;
}
