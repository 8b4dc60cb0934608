// Our QOI reader on any bytes (image_decoder_check.hpp says what is checked).

#include "image_decoder_check.hpp"

#include "codecs/image/image_decoders.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    checkImageDecoder(data, size, decodeQoi);
    return 0;
}
