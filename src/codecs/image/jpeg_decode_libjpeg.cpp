// JPEG through libjpeg-turbo's libjpeg API: rows stream as libjpeg hands them out, in RGBA for
// grey, YCbCr and RGB files; CMYK and YCCK files are converted to RGB as Pillow does.

#include "decoded_image.hpp"
#include "image_decoders.hpp"
#include "io/open_file.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace {

// A progressive file may split its data into any number of scans, each costing a pass over the
// whole coefficient buffer; real encoders use about ten. libjpeg-turbo's own tools stop at 500.
constexpr int kMaxScans = 500;
constexpr int kRowsPerRead = 16;

// Bytes that are neither data nor marker, met after the entropy-coded data has begun: an encoder
// may leave a stray byte or two at the end of a scan, more means data the decoder skipped.
constexpr int kStrayBytesAfterScan = 4;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    bool readingHeader = true;
};

[[noreturn]] void failDecoding(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// libjpeg goes on past damaged data, filling in what is missing with grey: a damaged header could
// make a few bytes decode as a picture of a thousand million pixels. The warnings that mean data
// is missing, cut or skipped stop the decoding; the others leave the pixels as the file has them.
bool warningLosesData(const ErrorManager& error)
{
    switch (error.base.msg_code) {
    case JWRN_JPEG_EOF:          // the file ends before the image does
    case JWRN_HIT_MARKER:        // a marker cuts the entropy-coded data short
    case JWRN_HUFF_BAD_CODE:     // data that decodes to no code: damaged, or the decoding lost its place
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:       // a restart marker is missing: the rows up to the next one are skipped
    case JWRN_BOGUS_PROGRESSION: // a scan refines coefficients no earlier scan sent: a scan is missing
        return true;
    case JWRN_EXTRANEOUS_DATA:
        // Between the header's segments (as some cameras write after their APPn data) nothing of
        // the image is lost: a segment it hides is missed and refused on its own. After scan data
        // the bytes are data the decoder did not use.
        return !error.readingHeader && error.base.msg_parm.i[0] > kStrayBytesAfterScan;
    default:
        // JWRN_NOT_SEQUENTIAL: odd spectral fields in a sequential scan, which is read whole anyway;
        // JWRN_ADOBE_XFORM, JWRN_JFIF_MAJOR, JWRN_BOGUS_ICC: metadata only;
        // JWRN_TOO_MUCH_DATA: we never ask for rows past the end.
        return false;
    }
}

void onMessage(j_common_ptr info, int level)
{
    if (level < 0 && warningLosesData(*reinterpret_cast<const ErrorManager*>(info->err)))
        failDecoding(info);
}

void checkScanCount(j_common_ptr info)
{
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        failDecoding(info);
}

void silence(j_common_ptr) {}

// Adobe's CMYK is stored inverted; RGB is then (255 - C)(255 - K) / 255 with Pillow's rounding.
unsigned char cmykChannel(unsigned c, unsigned notK)
{
    const unsigned product = c * notK + 128;
    const int value = static_cast<int>(notK) - static_cast<int>(((product >> 8) + product) >> 8);
    return static_cast<unsigned char>(value < 0 ? 0 : value);
}

void cmykToRgba(const unsigned char* cmyk, unsigned char* rgba, std::size_t pixels, bool inverted)
{
    const unsigned flip = inverted ? 255 : 0;
    for (std::size_t i = 0; i < pixels; ++i, cmyk += 4, rgba += 4) {
        const unsigned notK = 255 - (cmyk[3] ^ flip);
        rgba[0] = cmykChannel(cmyk[0] ^ flip, notK);
        rgba[1] = cmykChannel(cmyk[1] ^ flip, notK);
        rgba[2] = cmykChannel(cmyk[2] ^ flip, notK);
        rgba[3] = 255;
    }
}

// Everything a longjmp from libjpeg may leave behind lives here, outside the frame that set the
// jump, so nothing with a destructor is skipped.
struct JpegJob {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    jpeg_progress_mgr progress{};
    std::vector<unsigned char> decoded;  // kRowsPerRead rows as libjpeg delivers them
    std::vector<unsigned char> converted;  // one RGBA row made from CMYK
    JpegJob() { info.err = jpeg_std_error(&error.base); }
    ~JpegJob() { jpeg_destroy_decompress(&info); }
};

DecodeResult deliverRows(JpegJob& job, ImageRowSink& sink)
{
    jpeg_decompress_struct& info = job.info;
    const bool cmyk = info.out_color_space == JCS_CMYK;
    const std::size_t rowBytes = std::size_t{info.output_width} * 4;
    JSAMPROW rows[kRowsPerRead];
    for (int i = 0; i < kRowsPerRead; ++i)
        rows[i] = job.decoded.data() + i * rowBytes;
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = jpeg_read_scanlines(&info, rows, kRowsPerRead);
        if (count == 0)
            return DecodeResult::NotDecodable;
        for (JDIMENSION i = 0; i < count; ++i) {
            const unsigned char* row = rows[i];
            if (cmyk) {
                cmykToRgba(row, job.converted.data(), info.output_width, info.saw_Adobe_marker);
                row = job.converted.data();
            }
            if (!sink.putRow(first + i, row))
                return DecodeResult::Stopped;
        }
    }
    return DecodeResult::Decoded;
}

// Huffman coding spends at least one bit on every block of every component (its DC code), so a
// file shorter than that cannot hold the image its header claims. Checked before
// jpeg_start_decompress, which for a progressive file allocates the whole image's coefficients.
// Arithmetic coding can code a flat area in almost nothing, so it has no such bound.
bool fileCanHoldBlocks(const jpeg_decompress_struct& info, std::FILE* file)
{
    if (info.arith_code)
        return true;
    const std::optional<std::uint64_t> bytes = fileLength(file);
    if (!bytes)
        return true;
    std::uint64_t mostBlocks = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        mostBlocks = std::max(mostBlocks, std::uint64_t{component.width_in_blocks} * component.height_in_blocks);
    }
    return *bytes * 8 >= mostBlocks;
}

DecodeResult runJpeg(JpegJob& job, std::FILE* file, ImageRowSink& sink)
{
    jpeg_decompress_struct& info = job.info;
    job.error.base.error_exit = failDecoding;
    job.error.base.emit_message = onMessage;
    job.error.base.output_message = silence;
    if (setjmp(job.error.jump))
        return DecodeResult::NotDecodable;
    jpeg_create_decompress(&info);
    job.progress.progress_monitor = checkScanCount;
    info.progress = &job.progress;
    jpeg_stdio_src(&info, file);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return DecodeResult::NotDecodable;
    job.error.readingHeader = false;
    if (!fitsImageLimits(info.image_width, info.image_height))
        return DecodeResult::TooLarge;
    if (!fileCanHoldBlocks(info, file))
        return DecodeResult::NotDecodable;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_components != 4)
        return DecodeResult::NotDecodable;
    job.decoded.resize(std::size_t{info.output_width} * 4 * kRowsPerRead);
    if (cmyk)
        job.converted.resize(std::size_t{info.output_width} * 4);
    if (!sink.start(info.output_width, info.output_height))
        return DecodeResult::Stopped;
    const DecodeResult rows = deliverRows(job, sink);
    if (rows != DecodeResult::Decoded)
        return rows;
    // Reading on to the end marker shows data left over in the last scan, or a file cut right
    // after it (Pillow refuses a file without its end marker too); what follows the marker is not read.
    jpeg_finish_decompress(&info);
    return DecodeResult::Decoded;
}

}  // namespace

bool sniffJpeg(const unsigned char* head, std::size_t size)
{
    return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

DecodeResult decodeJpeg(std::FILE* file, ImageRowSink& sink)
{
    JpegJob job;
    return runJpeg(job, file, sink);
}
