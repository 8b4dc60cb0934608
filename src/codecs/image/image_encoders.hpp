#pragma once
// The formats behind the encoder table, one file each, and what their writers share.

#include "codecs/little_endian.hpp"
#include "image_encoder.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

bool pngTakes(std::uint32_t width, std::uint32_t height);
bool encodePng(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& choices);

bool jpegTakes(std::uint32_t width, std::uint32_t height);
bool encodeJpeg(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& choices);

bool bmpTakes(std::uint32_t width, std::uint32_t height);
bool encodeBmp(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& choices);

bool tgaTakes(std::uint32_t width, std::uint32_t height);
bool encodeTga(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& choices);

bool qoiTakes(std::uint32_t width, std::uint32_t height);
bool encodeQoi(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& choices);

bool webpTakes(std::uint32_t width, std::uint32_t height);
bool encodeWebp(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& choices);

bool tiffTakes(std::uint32_t width, std::uint32_t height);
bool encodeTiff(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& choices);
// As encodeTiff, with the strips compressed on this many threads (at least one); the bytes do not
// depend on it.
bool encodeTiffOnWorkers(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, unsigned workers);

inline bool writeBytes(std::FILE* out, const void* bytes, std::size_t count)
{
    return count == 0 || std::fwrite(bytes, 1, count, out) == count;
}

// Hands the rows to `encodeBlock` block by block from the bottom of the image up, as BMP and TGA
// store them: each call gets `count` rows from `first` on, top to bottom.
template <typename EncodeBlock>
bool forBlocksBottomUp(std::uint32_t width, std::uint32_t height, const RowSource& rows, EncodeBlock encodeBlock)
{
    const std::uint32_t blockRows = rowsPerBlock(width, height);
    std::vector<unsigned char> pixels(std::size_t{blockRows} * width * 4);
    for (std::uint32_t end = height; end > 0;) {
        const std::uint32_t first = end > blockRows ? end - blockRows : 0;
        if (!rows(first, end - first, pixels.data()) || !encodeBlock(pixels.data(), end - first))
            return false;
        end = first;
    }
    return true;
}
