/*
 * Builds a thumbnail by averaging areas of the source. thumbnailSize picks the output size.
 * BoxFilter splits the source into a grid no larger than that size and no finer than the source.
 * add sums the colours of each box's pixels, weighted by alpha. finish maps each output pixel to a
 * box and blends its average over a checkerboard. Rows may come in any order or be left out; a box
 * that gets none shows as bare checkerboard.
 */
#include "thumbnail.hpp"

#include <algorithm>

ThumbnailSize thumbnailSize(std::uint64_t width, std::uint64_t height)
{
    const std::uint64_t longer = std::max(width, height);
    // A source with both sides zero gives a 1 x 1 thumbnail.
    if (longer == 0)
        return {1, 1};
    const auto scaled = [longer](std::uint64_t side) {
        // Rounds to nearest and keeps at least 1. For 640 x 480 the width is (640*110+320)/640 =
        // 110 and the height is (480*110+320)/640 = 83. For 1 x 1000 the width is max(1, 610/1000)
        // = 1.
        return static_cast<unsigned>(std::max<std::uint64_t>(1, (side * kThumbnailSide + longer / 2) / longer));
    };
    return {scaled(width), scaled(height)};
}

BoxFilter::BoxFilter(std::uint32_t width, std::uint32_t height)
    : width_(width), height_(height)
{
    const ThumbnailSize size = thumbnailSize(width, height);
    // The grid never exceeds the source: 10 x 5 gives a 110 x 55 thumbnail but a 10 x 5 grid,
    // whose boxes finish repeats.
    boxColumns_ = std::min(width, size.width);
    boxRows_ = std::min(height, size.height);
    // Wide rows are looked up column by column: a table only as long as the row is short.
    if (width_ <= (1u << 16)) {
        columnBox_.resize(width_);
        for (std::uint32_t x = 0; x < width_; ++x)
            columnBox_[x] = static_cast<std::uint32_t>(std::uint64_t{x} * boxColumns_ / width_);
    }
    boxes_.resize(std::size_t{boxColumns_} * boxRows_);
}

std::uint32_t BoxFilter::firstRowOf(std::uint32_t boxRow) const
{
    // Rounds up to the first row whose box index y*boxRows/height is boxRow. For height 480 with
    // 83 box rows, boxRow 1 gives (480+82)/83 = 6; row 6 maps to 498/480 = 1, while row 5 maps to
    // 415/480 = 0.
    return static_cast<std::uint32_t>((std::uint64_t{boxRow} * height_ + boxRows_ - 1) / boxRows_);
}

void BoxFilter::add(std::uint32_t y, std::uint32_t x, std::uint32_t count, const unsigned char* rgba)
{
    // Pixels outside the source are dropped, and a run is cut at the right edge.
    if (y >= height_ || x >= width_)
        return;
    count = std::min(count, width_ - x);
    Box* row = boxes_.data() + std::size_t{static_cast<std::uint32_t>(std::uint64_t{y} * boxRows_ / height_)} * boxColumns_;
    for (std::uint32_t i = 0; i < count; ++i, rgba += 4) {
        const std::uint32_t column = x + i;
        Box& box = row[columnBox_.empty() ? std::uint64_t{column} * boxColumns_ / width_ : columnBox_[column]];
        const unsigned alpha = rgba[3];
        // Colours are premultiplied by alpha, so a transparent pixel adds nothing to the colour
        // and at most 255*255 to each 64-bit sum.
        box.red += rgba[0] * alpha;
        box.green += rgba[1] * alpha;
        box.blue += rgba[2] * alpha;
        box.alpha += alpha;
        ++box.count;
    }
}

Thumbnail BoxFilter::finish() const
{
    const ThumbnailSize size = thumbnailSize(width_, height_);
    Thumbnail thumbnail{size.width, size.height, std::vector<unsigned char>(std::size_t{size.width} * size.height * 4)};
    unsigned char* out = thumbnail.rgba.data();
    for (unsigned y = 0; y < size.height; ++y) {
        // When the grid is smaller than the thumbnail, several output rows and columns share one
        // box.
        const Box* row = boxes_.data() + std::size_t{y * boxRows_ / size.height} * boxColumns_;
        for (unsigned x = 0; x < size.width; ++x, out += 4) {
            const Box& box = row[x * boxColumns_ / size.width];
            // Squares of kCheckerSquare pixels alternate between the two greys.
            const unsigned checker = ((x / kCheckerSquare + y / kCheckerSquare) % 2) ? kCheckerDark : kCheckerLight;
            // The mean alpha of the pixels the box received, rounded; a box that received none
            // gets 0 and is fully transparent.
            const std::uint64_t alpha = box.count ? (box.alpha + box.count / 2) / box.count : 0;
            const auto over = [&](std::uint64_t weighted) {
                // Dividing the weighted sum by the alpha sum undoes the premultiplying. The result
                // is then blended as (colour*alpha + checker*(255-alpha) + 127)/255: alpha 255
                // gives the colour, and alpha 0 gives the grey.
                const std::uint64_t colour = box.alpha ? (weighted + box.alpha / 2) / box.alpha : 0;
                return static_cast<unsigned char>((colour * alpha + checker * (255 - alpha) + 127) / 255);
            };
            out[0] = over(box.red);
            out[1] = over(box.green);
            out[2] = over(box.blue);
            out[3] = 255;
        }
    }
    return thumbnail;
}
