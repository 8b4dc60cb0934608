// Every format's decoder against an oracle: Pillow's decode of the same file (as RGBA), or for
// the files made by hand (PNM's 16-bit samples, HDR, PIC) and the lossless QOI files, which
// Pillow does not read, the pixels they were made of; and the damaged files every decoder must
// refuse. Each file is named .image, so the decoder is picked by content alone.

#include "image_fixtures.hpp"

#include "data_files.hpp"
#include "scratch_folder.hpp"

#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

namespace {

const char* const kCases[] = {
    // PNG through libspng
    "png_rgba", "png_rgb", "png_gray", "png_gray_alpha", "png_palette_trns", "png_gray_trns", "png_rgb_trns",
    "png_gray16", "png_rgb16", "png_rgba16", "png_1bit", "png_interlaced",
    // JPEG through libjpeg-turbo: Pillow's, ImageMagick's, cjpeg's and jpegtran's, Huffman or
    // arithmetic coded; segments libjpeg does not know, fill bytes, padding it skips
    "jpeg_baseline", "jpeg_444", "jpeg_progressive", "jpeg_gray", "jpeg_restart", "jpeg_cmyk", "jpeg_magick",
    "jpeg_cjpeg_progressive", "jpeg_arithmetic", "jpeg_arithmetic_progressive", "jpeg_arithmetic_restart",
    "jpeg_arithmetic_flat", "jpeg_jpegtran_optimized_restart", "jpeg_jpegtran_progressive", "jpeg_unknown_app",
    "jpeg_fill_bytes", "jpeg_header_padding", "jpeg_stray_byte_before_end",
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
    // QOI, our reader, on ffmpeg's files
    "qoi_rgba", "qoi_rgb",
    // WebP through libwebp: Pillow's, cwebp's and ImageMagick's, lossy and lossless, with and without
    // alpha; animations' first frames (libwebpdemux), one covering a part of its canvas
    "webp_lossless_rgba", "webp_lossless_rgb", "webp_lossy_rgb", "webp_lossy_alpha", "webp_animated_pillow",
    "webp_cwebp_lossy", "webp_cwebp_lossless_exact", "webp_cwebp_lossy_alpha_filtered", "webp_animated_offset",
    "webp_magick_lossless",
    // TIFF through libtiff: Pillow's, ImageMagick's and tiffcp's; every compression libtiff's
    // Debian build reads that writers use, strips and tiles, 1 to 16 bits, palette, associated
    // alpha, both byte orders, every orientation, and the first of two images
    "tiff_rgba_raw", "tiff_rgba_tiff_lzw", "tiff_rgba_tiff_adobe_deflate", "tiff_rgba_packbits", "tiff_rgb_jpeg",
    "tiff_rgb", "tiff_gray", "tiff_gray_alpha", "tiff_palette", "tiff_1bit", "tiff_1bit_g4", "tiff_gray16", "tiff_magick_rgba16",
    "tiff_magick_rgb16", "tiff_magick_associated_alpha", "tiff_magick_palette", "tiff_magick_big_endian",
    "tiff_tiled_16", "tiff_tiled_deflate", "tiff_strips_of_5_rows", "tiff_orientation_1", "tiff_orientation_2",
    "tiff_orientation_3", "tiff_orientation_4", "tiff_orientation_5", "tiff_orientation_6", "tiff_orientation_7",
    "tiff_orientation_8", "tiff_tiled_orientation_6", "tiff_two_images",
};

class DecodedPixels : public ::testing::TestWithParam<const char*> {};

TEST_P(DecodedPixels, areTheOraclesBitForBit)
{
    ScratchFolder folder;
    const std::string target = folder.path("image.dat");
    const Bytes expected = readBytes(fixtureExpected(GetParam()));
    ASSERT_GT(expected.size(), 8u);

    ASSERT_EQ(imageFileToData(fixtureImage(GetParam()), target), ImageOutcome::DataWritten);

    const Bytes written = readBytes(target);
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(written[i], expected[i]) << "first difference at byte " << i << " (pixel " << (i - 8) / 4 << ")";
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodedPixels, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param); });

const char* const kRefused[] = {
    // JPEG data cut, skipped or padded out: libjpeg would fill in what is missing
    "jpeg_cut_in_scan_end_appended", "jpeg_progressive_cut_end_appended", "jpeg_restart_cut_end_appended",
    "jpeg_cut_in_scan", "jpeg_end_marker_missing", "jpeg_garbage_in_scan", "jpeg_progressive_garbage_in_scan",
    "jpeg_garbage_in_restart_interval", "jpeg_restart_marker_removed",
    // stb_image would read the missing half as zeros
    "tga_rle_cut",
    // The reference QOI decoder would repeat the last pixel over what is missing
    "qoi_cut_in_chunks", "qoi_end_marker_missing", "qoi_end_marker_wrong", "qoi_chunk_after_the_last_pixel",
    "qoi_five_channels", "qoi_colour_space_2", "qoi_zero_width",
    // WebP cut short, its RIFF size still claiming the whole file
    "webp_lossy_cut", "webp_lossless_cut", "webp_animated_cut", "webp_animated_canvas_too_wide",
    // TIFF strips damaged or cut short (libtiff reads on past zeros in Deflate and JPEG data)
    "tiff_lzw_strips_cut", "tiff_lzw_file_cut", "tiff_deflate_file_cut", "tiff_raw_file_cut", "tiff_jpeg_file_cut",
    // ...or their data cut with the byte counts saying so: the decoder runs out, G4 and JPEG inside
    // with a warning only
    "tiff_g4_data_cut_to_10", "tiff_g4_data_cut_to_50", "tiff_g4_data_cut_to_90", "tiff_jpeg_data_cut_to_10",
    "tiff_jpeg_data_cut_to_50", "tiff_jpeg_data_cut_to_90", "tiff_tiled_deflate_data_cut_to_10",
    "tiff_tiled_deflate_data_cut_to_50", "tiff_tiled_deflate_data_cut_to_90",
    // ...or their tags claiming more rows than the data holds
    "tiff_g4_claims_100_times_its_rows", "tiff_jpeg_frame_claims_16384",
    // A header claiming 30000 x 30000 pixels over a few bytes, in every format read
    "jpeg_huge_baseline", "jpeg_huge_progressive", "jpeg_huge_restart", "png_huge", "bmp_huge", "bmp_rle8_huge",
    "pnm_p6_huge", "pnm_p3_huge", "hdr_huge", "gif_huge", "psd_raw_huge", "psd_packbits_huge", "tga_huge",
    "tga_rle_huge", "pic_huge", "qoi_huge", "webp_huge", "tiff_huge", "tiff_tiled_huge",
};

// A refusal comes from the bytes the file lacks, not from the size it claims: it is quick and
// leaves neither a partial data file nor a temporary one, and an existing target as it was.
// Counted in processor time, so a busy machine does not make it slow. A sanitizer's allocator marks
// every byte it hands out, so there a decoder that allocates the claimed image before it can tell
// (libwebp decodes only into a whole image) takes longer without touching any more of it.
#ifdef OK_SANITIZED_ALLOCATOR
constexpr double kLongestRefusalSeconds = 3.0;
#else
constexpr double kLongestRefusalSeconds = 1.0;
#endif

class RefusedImage : public ::testing::TestWithParam<const char*> {};

TEST_P(RefusedImage, isRefusedQuicklyAndWritesNothing)
{
    ScratchFolder folder;
    const std::string target = folder.path("image.dat");
    writeBytes(target, kPreviousTarget);

    const std::clock_t started = std::clock();
    EXPECT_EQ(imageFileToData(fixtureImage(std::string("refused/") + GetParam()), target), ImageOutcome::SourceNotImage);
    EXPECT_LT(double(std::clock() - started) / CLOCKS_PER_SEC, kLongestRefusalSeconds);

    EXPECT_EQ(readBytes(target), kPreviousTarget);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"image.dat"});
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedImage, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
