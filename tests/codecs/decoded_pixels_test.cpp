// Every format's decoder against an oracle: Pillow's decode of the same file (as RGBA), or for
// the files made by hand (PNM's 16-bit samples, HDR, PIC) the pixels they were made of. Each
// file is named .image, so the decoder is picked by content alone.

#include "image_fixtures.hpp"

#include "data_files.hpp"
#include "scratch_folder.hpp"

#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kCases[] = {
    // PNG through libspng
    "png_rgba", "png_rgb", "png_gray", "png_gray_alpha", "png_palette_trns", "png_gray_trns", "png_rgb_trns",
    "png_gray16", "png_rgb16", "png_rgba16", "png_1bit", "png_interlaced",
    // JPEG through libjpeg-turbo
    "jpeg_baseline", "jpeg_444", "jpeg_progressive", "jpeg_gray", "jpeg_restart", "jpeg_cmyk",
    // BMP, our reader
    "bmp_1bit", "bmp_4bit", "bmp_8bit", "bmp_24bit", "bmp_32bit", "bmp_rgb565", "bmp_v5_alpha", "bmp_rle8",
    // TGA through stb_image
    "tga_rgb", "tga_rgba", "tga_rgba_rle", "tga_gray", "tga_colour_mapped", "tga_colour_mapped_rle",
    // GIF through giflib
    "gif_transparency", "gif_interlaced",
    // PSD, our reader
    "psd_rgba", "psd_rgba_raw", "psd_rgb", "psd_gray",
    // PNM, our reader
    "pnm_p1", "pnm_p2", "pnm_p3", "pnm_p4", "pnm_p5", "pnm_p6", "pnm_p5_16bit", "pnm_p6_16bit", "pnm_p6_maxval15",
    // HDR, our reader; PIC through stb_image
    "hdr_flat", "hdr_rle", "pic_rgba",
};

class DecodedPixels : public ::testing::TestWithParam<const char*> {};

TEST_P(DecodedPixels, areTheOraclesBitForBit)
{
    ScratchFolder folder;
    const std::string target = folder.path("image.dat");
    const Bytes expected = readBytes(fixtureExpected(GetParam()));
    ASSERT_GT(expected.size(), 8u);

    ASSERT_EQ(imageFileToData(fixtureImage(GetParam()), target), ImageOutcome::Encrypted);

    const Bytes written = readBytes(target);
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "first difference at byte " << i << " (pixel " << (i - 8) / 4 << ")";
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodedPixels, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
