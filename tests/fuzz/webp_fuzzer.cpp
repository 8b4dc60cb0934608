// Our WebP decoder (libwebp, libwebpdemux) on any bytes (image_decoder_check.hpp says what is
// checked).

#include "image_decoder_check.hpp"

#include "codecs/image/image_decoders.hpp"
#include "codecs/image/image_limits.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The decoder is built with a limit of its own (CMakeLists.txt), at most the converter's.
    checkImageDecoder(data, size, decodeWebp, kMaxImagePixelCount);
    return 0;
}
