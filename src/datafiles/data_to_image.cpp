#include "image_data.hpp"

#include "alpha.hpp"
#include "codecs/image/image_encoder.hpp"
#include "io/open_file.hpp"
#include "image_data_layout.hpp"
#include "target_file.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>

namespace {

// The data file's pixel rows, handed to an encoder block by block in whatever order it asks.
// Bytes the file lacks read as zeros (transparent black); a failed read stops the encoder. Each
// request first reports the rows handed out before as done and honours a cancel request. A
// flipped file's block is the same rows read from the end and turned over.
class PixelRows {
public:
    PixelRows(std::FILE* file, std::uint32_t width, std::uint32_t height, const ImageDataOptions& options,
              ConversionProgress* progress)
        : file_(file), rowBytes_(std::uint64_t{width} * 4), height_(height), options_(options), progress_(progress)
    {
    }

    bool operator()(std::uint32_t first, std::uint32_t count, unsigned char* pixels)
    {
        reportDone(progress_, rowsHanded_);
        if (cancelRequested(progress_)) {
            cancelled_ = true;
            return false;
        }
        rowsHanded_ += count;
        const std::uint32_t fileFirst = options_.flipY ? height_ - first - count : first;
        const std::uint64_t offset = kImageHeaderBytes + fileFirst * rowBytes_;
        const std::uint64_t wanted = count * rowBytes_;
        std::uint64_t got = 0;
        if (offset < end_) {
            // Sequential blocks need no seek, so a source that cannot seek still reads.
            if (offset != position_ && !seekFile(file_, offset))
                return false;
            got = std::fread(pixels, 1, static_cast<std::size_t>(wanted), file_);
            position_ = offset + got;
            if (got < wanted) {
                if (std::ferror(file_))
                    return false;
                end_ = position_;
            }
        }
        std::memset(pixels + got, 0, static_cast<std::size_t>(wanted - got));
        if (options_.flipY)
            turnOver(pixels, count);
        if (options_.unpremultiply)
            unpremultiplyRows(pixels, wanted / 4);
        return true;
    }

    bool cancelled() const { return cancelled_; }

private:
    void turnOver(unsigned char* pixels, std::uint32_t count) const
    {
        for (std::uint32_t top = 0, bottom = count - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels + top * rowBytes_, pixels + (top + 1) * rowBytes_, pixels + bottom * rowBytes_);
    }

    std::FILE* file_;
    std::uint64_t rowBytes_;
    std::uint32_t height_;
    ImageDataOptions options_;
    ConversionProgress* progress_;
    std::uint64_t position_ = kImageHeaderBytes;
    std::uint64_t end_ = std::numeric_limits<std::uint64_t>::max();  // where the file was found to end
    std::uint64_t rowsHanded_ = 0;
    bool cancelled_ = false;
};

}  // namespace

bool imageTargetTakesQuality(const std::string& target)
{
    const ImageEncoder* encoder = encoderForExtension(extensionAsSfmlSeesIt(target));
    return encoder && encoder->lossy;
}

bool imageTargetTakesEffort(const std::string& target)
{
    const ImageEncoder* encoder = encoderForExtension(extensionAsSfmlSeesIt(target));
    return encoder && encoder->effortful;
}

ImageOutcome dataToImageFile(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    return dataToImageFileWith({}, source, target, progress);
}

ImageOutcome dataToImageFileWith(const ImageDataOptions& options, const std::string& source, const std::string& target,
                                 ConversionProgress* progress, WrittenFile* written)
{
    const FileHandle in = openFile(source, "rb");
    if (!in)
        return ImageOutcome::DataNotReadable;

    unsigned char header[OK_DATA_HEADER_BYTES];
    ok_data_image image{};
    // A file too short for its header has no size, as one of width or height 0: no encoder takes it.
    const ok_data_result read = std::fread(header, 1, sizeof header, in.get()) == sizeof header
                                    ? ok_data_image_header(header, &image)
                                    : OK_DATA_SHORTER_THAN_HEADER;
    if (read == OK_DATA_TOO_LARGE)
        return ImageOutcome::HeaderTooLarge;
    const std::uint32_t width = image.width;
    const std::uint32_t height = image.height;
    const ImageEncoder* encoder = encoderForExtension(extensionAsSfmlSeesIt(target));
    if (!encoder || read != OK_DATA_OK || !encoder->takes(width, height))
        return ImageOutcome::ImageNotSaved;
    if (!targetIsWritable(target))
        return ImageOutcome::ImageNotSaved;

    reportTotal(progress, height);
    const std::string temporary = temporaryPathBeside(target);
    FileHandle out = openFile(temporary, "wb");
    if (!out)
        return ImageOutcome::ImageNotSaved;
    PixelRows rows(in.get(), width, height, options, progress);
    const bool encoded = encoder->encode(out.get(), width, height, std::ref(rows),
                                           EncoderChoices{options.quality, options.effort});
    const std::uint64_t bytes = std::fflush(out.get()) == 0 ? fileLength(out.get()).value_or(0) : 0;
    // Closing flushes the last bytes: a full disk may show only here.
    const bool closed = std::fclose(out.release()) == 0;
    if (!encoded || !closed) {
        removeTemporary(temporary);
        return rows.cancelled() ? ImageOutcome::Cancelled : ImageOutcome::ImageNotSaved;
    }
    reportDone(progress, height);
    if (!replaceTarget(temporary, target))
        return ImageOutcome::ImageNotSaved;
    if (written)
        *written = {WrittenKind::Image, width, height, 0, 0, 0, bytes};
    return ImageOutcome::ImageWritten;
}
