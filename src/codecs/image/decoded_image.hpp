#pragma once
// What the decoders share: the size limit checked before anything is allocated, a whole decoded
// image for the formats whose rows cannot stream, and big-endian fields.

#include "image_decoder.hpp"
#include "codecs/little_endian.hpp"
#include "io/open_file.hpp"

#include <cstdint>
#include <cstdio>
#include <memory>

// Both sides non-zero and width x height x 4 within 32 bits, as the data file requires.
bool fitsImageLimits(std::uint64_t width, std::uint64_t height);

// start, then every row from the top of width x height RGBA pixels held whole.
DecodeResult deliverRows(const unsigned char* rgba, std::uint32_t width, std::uint32_t height, ImageRowSink& sink);

// An RGBA image decoded whole (interlaced or planar formats, or a library that returns one).
class DecodedImage {
public:
    // Empty when the allocation fails; the size must have passed fitsImageLimits.
    DecodedImage(std::uint32_t width, std::uint32_t height);
    explicit operator bool() const { return pixels_ != nullptr; }
    unsigned char* row(std::uint32_t y) { return pixels_.get() + std::size_t{y} * width_ * 4; }
    DecodeResult deliver(ImageRowSink& sink) { return deliverRows(pixels_.get(), width_, height_, sink); }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    std::unique_ptr<unsigned char[]> pixels_;
};

// Big-endian fields of a byte array (little-endian ones: little_endian.hpp).
inline std::uint32_t be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
inline std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}
