/*
 * Tests how previews become thumbnails: thumbnailSize fitting a size into 110 pixels, a whole PNG
 * through previewFile, and BoxFilter fed rows by hand. rgbAt reads one pixel from a thumbnail's
 * row-major RGBA buffer.
 */
#include "preview_test_files.hpp"

#include "preview/preview_facts.hpp"
#include "preview/thumbnail.hpp"

#include <gtest/gtest.h>

namespace {

std::vector<int> rgbAt(const Thumbnail& thumbnail, unsigned x, unsigned y)
{
    // Four bytes per pixel, row by row: pixel (2, 1) of a 110-wide thumbnail starts at byte (1 *
    // 110 + 2) * 4 = 448.
    const unsigned char* p = &thumbnail.rgba[(y * thumbnail.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(ThumbnailTest, SizesKeepTheAspectWithTheLongerSideAt110)
{
    // 40 x 30 gives 30 * 110 / 40 = 82.5, expected as 83, so the short side is rounded to nearest.
    // 1 x 1000000 would round to 0 but must stay 1, and 2^30 needs the 64-bit sizes.
    const struct {
        std::uint64_t width, height;
        unsigned thumbWidth, thumbHeight;
    } cases[] = {{8192, 8192, 110, 110}, {220, 100, 110, 50}, {100, 220, 50, 110},
                 {40, 30, 110, 83},      {1, 1000000, 1, 110}, {1u << 30, 1, 110, 1}};
    for (const auto& c : cases) {
        const ThumbnailSize size = thumbnailSize(c.width, c.height);
        EXPECT_EQ(size.width, c.thumbWidth) << c.width << " x " << c.height;
        EXPECT_EQ(size.height, c.thumbHeight) << c.width << " x " << c.height;
    }
}

TEST(ThumbnailTest, RedAndBlueScaleToRedAndBlueAreasAndTransparencyShowsTheCheckerboard)
{
    ScratchFolder folder;
    // 440 x 220 shrinks by 4 to 110 x 55, so the 64-pixel transparent corner becomes 16 thumbnail
    // pixels.
    const std::string path = savedImage(folder, redAndBlue(440, 220, 64), "a.png");
    const PreviewFacts facts = previewFile({path, PreviewMode::MediaFile});
    ASSERT_TRUE(facts.thumbnail);
    const Thumbnail& thumbnail = *facts.thumbnail;
    ASSERT_EQ(thumbnail.width, 110u);
    ASSERT_EQ(thumbnail.height, 55u);
    // The corner is 16 thumbnail pixels: two squares of the checkerboard.
    EXPECT_EQ(rgbAt(thumbnail, 2, 2), (std::vector<int>{kCheckerLight, kCheckerLight, kCheckerLight, 255}));
    // x 10 falls in the corner's second 8-pixel square, the dark one.
    EXPECT_EQ(rgbAt(thumbnail, 10, 2), (std::vector<int>{kCheckerDark, kCheckerDark, kCheckerDark, 255}));
    // (30, 40) lies below the corner in the left half, so red; (80, 40) lies in the right half, so
    // blue.
    EXPECT_EQ(rgbAt(thumbnail, 30, 40), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(rgbAt(thumbnail, 80, 40), (std::vector<int>{0, 0, 255, 255}));
}

TEST(ThumbnailTest, ABoxAveragesItsPixelsAndHalfAlphaHalfShowsTheBoard)
{
    // 220 x 2 to 110 x 1: each box is two pixels wide, two high.
    BoxFilter filter(220, 2);
    // The row starts zeroed, so every pixel from x 4 on is transparent black.
    std::vector<unsigned char> row(220 * 4);
    for (unsigned x = 0; x < 220; ++x) {
        unsigned char* p = &row[x * 4];
        if (x < 2) {  // white and black: grey
            p[0] = p[1] = p[2] = x == 0 ? 255 : 0;
            p[3] = 255;
        } else if (x < 4) {  // opaque red and transparent: red half over the light square
            p[0] = 255;
            p[1] = p[2] = 0;
            p[3] = x == 2 ? 255 : 0;
        }
    }
    // The same row added as rows 0 and 1 makes each 2 x 2 box hold two copies of its two pixels.
    filter.add(0, 0, 220, row.data());
    filter.add(1, 0, 220, row.data());
    const Thumbnail thumbnail = filter.finish();
    ASSERT_EQ(thumbnail.width, 110u);
    ASSERT_EQ(thumbnail.height, 1u);
    // White and black average to 127.5, which must come out as 128.
    EXPECT_EQ(rgbAt(thumbnail, 0, 0), (std::vector<int>{128, 128, 128, 255}));
    // Box 1 has half alpha: red is weighted 128 and the light square 127 out of 255, with 127
    // added before dividing so the result rounds to nearest.
    const int halfLight = (kCheckerLight * 127 + 127) / 255;
    EXPECT_EQ(rgbAt(thumbnail, 1, 0), (std::vector<int>{(255 * 128 + kCheckerLight * 127 + 127) / 255, halfLight,
                                                        halfLight, 255}));
}

TEST(ThumbnailTest, RowsMayComeInAnyOrder)
{
    // A 10-pixel transparent corner makes the top rows differ from the bottom ones, so a filter
    // that depended on row order would give different bytes.
    const sf::Image image = redAndBlue(50, 40, 10);
    BoxFilter topDown(50, 40), bottomUp(50, 40);
    for (unsigned y = 0; y < 40; ++y) {
        topDown.add(y, 0, 50, image.getPixelsPtr() + y * 50 * 4);
        bottomUp.add(39 - y, 0, 50, image.getPixelsPtr() + (39 - y) * 50 * 4);
    }
    // Rows added top-down or bottom-up must give identical thumbnails, byte for byte.
    EXPECT_EQ(topDown.finish().rgba, bottomUp.finish().rgba);
}

}  // namespace
