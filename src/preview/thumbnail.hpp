#pragma once
// A small picture of an image: its pixels averaged into boxes (an area average) as rows arrive,
// in any order and as few as the caller samples, then laid over a checkerboard so transparent
// pixels show as such.

#include <cstdint>
#include <vector>

// The longer side of a thumbnail, in pixels.
constexpr unsigned kThumbnailSide = 110;
// Checkerboard squares and their two greys.
constexpr unsigned kCheckerSquare = 8;
constexpr unsigned char kCheckerLight = 204;
constexpr unsigned char kCheckerDark = 153;

struct Thumbnail {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgba;  // opaque, rows top to bottom
};

struct ThumbnailSize {
    unsigned width;
    unsigned height;
};

// The longer side kThumbnailSide, aspect kept, neither side below 1; small images are shown enlarged.
ThumbnailSize thumbnailSize(std::uint64_t width, std::uint64_t height);

class BoxFilter {
public:
    // The source's size: both sides non-zero.
    BoxFilter(std::uint32_t width, std::uint32_t height);

    // count RGBA pixels of row y from column x.
    void add(std::uint32_t y, std::uint32_t x, std::uint32_t count, const unsigned char* rgba);
    // The box grid, never finer than the source: a caller sampling rows takes one per box row.
    std::uint32_t boxRows() const { return boxRows_; }
    std::uint32_t boxColumns() const { return boxColumns_; }
    // The first source row of a box row.
    std::uint32_t firstRowOf(std::uint32_t boxRow) const;

    // Boxes no pixel reached show as transparent.
    Thumbnail finish() const;

private:
    struct Box {
        std::uint64_t red = 0, green = 0, blue = 0;  // weighted by alpha
        std::uint64_t alpha = 0;
        std::uint64_t count = 0;
    };

    std::uint32_t width_;
    std::uint32_t height_;
    std::uint32_t boxColumns_;
    std::uint32_t boxRows_;
    std::vector<std::uint32_t> columnBox_;  // the box column of each source column
    std::vector<Box> boxes_;
};
