#pragma once
// What a one-format fuzz target checks of its decoder on any bytes, the decoder called directly
// whatever the content sniffing would say: it ends in a result it may end in, it announces an
// image within the limits before any row, every row it delivers is whole and inside the image,
// and a decoded image has had each of its rows.

#include "codecs/image/image_decoder.hpp"

#include <cstddef>
#include <cstdint>

using DecodeFunction = DecodeResult (*)(std::FILE* file, ImageRowSink& sink);

void checkImageDecoder(const std::uint8_t* data, std::size_t size, DecodeFunction decode);
