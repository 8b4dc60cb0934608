// JPEG through libjpeg-turbo's libjpeg API, as SFML's writer made them: quality 90 unless asked
// for another, no chroma subsampling, alpha dropped. Rows are streamed into the compressor.

#include "image_encoders.hpp"

#include <cstdio>
#include <csetjmp>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kDefaultQuality = 90;
constexpr std::uint32_t kLargestSide = JPEG_MAX_DIMENSION;  // 65500: libjpeg refuses more

// libjpeg reports a failure (a failed write among them) by calling error_exit, which must not
// return: it jumps back to the call that started the compression.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void jumpBack(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr) {}

// Only plain data lives in this frame, so jumping out of libjpeg into it skips no destructor.
bool compress(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, int quality,
              unsigned char* pixels, JSAMPROW* rowPointers, std::uint32_t blockRows)
{
    jpeg_compress_struct info;
    ErrorJump error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.output_message = stayQuiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = width;
    info.image_height = height;
    // Four bytes a pixel, the fourth skipped: the rows go in as they come.
    info.input_components = 4;
    info.in_color_space = JCS_EXT_RGBX;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality == kFormatQuality ? kDefaultQuality : quality, TRUE);
    for (int component = 0; component < info.num_components; ++component) {
        info.comp_info[component].h_samp_factor = 1;
        info.comp_info[component].v_samp_factor = 1;
    }
    jpeg_start_compress(&info, TRUE);
    bool delivered = true;
    for (std::uint32_t first = 0; first < height && delivered; first += blockRows) {
        const std::uint32_t count = blockRows < height - first ? blockRows : height - first;
        delivered = rows(first, count, pixels);
        for (std::uint32_t written = 0; delivered && written < count;)
            written += jpeg_write_scanlines(&info, rowPointers + written, count - written);
    }
    if (delivered)
        jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return delivered;
}

}  // namespace

bool jpegTakes(std::uint32_t width, std::uint32_t height)
{
    return width <= kLargestSide && height <= kLargestSide;
}

bool encodeJpeg(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows,
                const EncoderChoices& choices)
{
    const std::uint32_t blockRows = rowsPerBlock(width, height);
    const std::size_t rowBytes = std::size_t{width} * 4;
    std::vector<unsigned char> pixels(rowBytes * blockRows);
    std::vector<JSAMPROW> rowPointers(blockRows);
    for (std::uint32_t row = 0; row < blockRows; ++row)
        rowPointers[row] = pixels.data() + row * rowBytes;
    return compress(out, width, height, rows, choices.quality, pixels.data(), rowPointers.data(), blockRows);
}
