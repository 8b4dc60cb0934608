#pragma once
// What a one-format fuzz target checks of its decoder on any bytes, the decoder called directly
// whatever the content sniffing would say: it ends in a result it may end in, it announces an
// image within the limits before any row, every row it delivers is whole and inside the image,
// and a decoded image has had each of its rows; the decoding is stopped after 64 MiB of rows.

#include "codecs/image/image_decoder.hpp"

#include <cstddef>
#include <cstdint>

using DecodeFunction = DecodeResult (*)(std::FILE* file, ImageRowSink& sink);

// The fuzz build's pixel limit (OK_FUZZ_PIXEL_LIMIT), which keeps an image inside libFuzzer's memory.
constexpr std::uint64_t kFuzzPixelLimit = std::uint64_t{1} << 24;

// mostPixels: the largest image the decoder may announce, the fuzz build's limit unless the
// decoder was built with a larger one.
void checkImageDecoder(const std::uint8_t* data, std::size_t size, DecodeFunction decode,
                       std::uint64_t mostPixels = kFuzzPixelLimit);
