#include "image_data.hpp"

#include "alpha.hpp"
#include "codecs/image/image_decoder.hpp"
#include "io/open_file.hpp"
#include "image_data_layout.hpp"
#include "target_file.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <future>
#include <new>
#include <system_error>
#include <vector>

namespace {

// One write of a whole 8192 x 8192 image took anywhere from 70 to 850 ms; blocks of 2 MiB, one
// filling while the other is written, keep it steady and as fast as 4 MiB ones.
constexpr std::uint64_t kWriteBlockBytes = std::uint64_t{2} << 20;

// Takes the decoder's rows into the data file beside the target: rows gather in a block of whole
// rows aligned to a multiple of the block's height, written when a row falls outside it, so rows
// coming from the bottom up are written in blocks too. A full block is written on a second thread
// while the decoder fills the other one: here, putting 256 MiB into the page cache takes as long
// as decoding a PNG of that size.
class DataFileWriter final : public ImageRowSink {
public:
    DataFileWriter(const std::string& target, const std::string& path, ConversionProgress* progress,
                   const ImageDataOptions& options)
        : target_(target), path_(path), progress_(progress), options_(options)
    {
    }

    // The file closes only once no write uses it.
    ~DataFileWriter()
    {
        if (pendingWrite_.valid())
            pendingWrite_.wait();
    }

    DataFileWriter(const DataFileWriter&) = delete;
    DataFileWriter& operator=(const DataFileWriter&) = delete;

    // The target is checked once the source is known to be an image, as a missing or foreign
    // source is what the user is told of first.
    bool start(std::uint32_t width, std::uint32_t height) override
    {
        if (std::uint64_t{width} * height > kMaxImagePixelCount)
            return fail(ImageOutcome::SourceTooLarge);
        if (!targetIsWritable(target_))
            return fail(ImageOutcome::TargetNotWritable);
        height_ = height;
        rowBytes_ = std::uint64_t{width} * 4;
        blockRows_ = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, kWriteBlockBytes / rowBytes_));
        blockRows_ = std::min(blockRows_, height);
        block_.resize(blockRows_ * rowBytes_);
        blockBeingWritten_.resize(block_.size());
        out_ = openFile(path_, "wb");
        if (!out_)
            return fail(ImageOutcome::TargetNotWritable);
        unsigned char header[kImageHeaderBytes];
        ok_data_make_image_header(width, height, header);
        reportTotal(progress_, height);
        return std::fwrite(header, 1, kImageHeaderBytes, out_.get()) == kImageHeaderBytes ||
               fail(ImageOutcome::TargetNotWritable);
    }

    bool putRow(std::uint32_t y, const unsigned char* rgba) override
    {
        if (cancelRequested(progress_))
            return fail(ImageOutcome::Cancelled);
        if (y >= height_)
            return fail(ImageOutcome::SourceNotImage);
        // A flipped file takes its rows at their place from the end, so they stream just the same.
        if (options_.flipY)
            y = height_ - 1 - y;
        const std::uint32_t first = y - y % blockRows_;
        if (first != blockFirst_ && !flush())
            return fail(ImageOutcome::TargetNotWritable);
        if (!filled_) {
            blockFirst_ = first;
            lowest_ = highest_ = y;
        }
        lowest_ = std::min(lowest_, y);
        highest_ = std::max(highest_, y);
        filled_ = true;
        unsigned char* row = block_.data() + (y - first) * rowBytes_;
        std::copy(rgba, rgba + rowBytes_, row);
        if (options_.premultiply)
            premultiplyRows(row, rowBytes_ / 4);
        reportDone(progress_, ++rowsDone_);
        return true;
    }

    // Writes what is left and closes the file; the outcome of the whole conversion.
    ImageOutcome finish()
    {
        if (outcome_ != ImageOutcome::DataWritten)
            return outcome_;
        if (rowsDone_ != height_ || !flush() || !lastWriteSucceeded())
            return ImageOutcome::TargetNotWritable;
        // Closing flushes the last bytes: a full disk may show only here.
        return std::fclose(out_.release()) == 0 ? ImageOutcome::DataWritten : ImageOutcome::TargetNotWritable;
    }

    ImageOutcome outcome() const { return outcome_; }

    WrittenFile written() const
    {
        const auto width = static_cast<std::uint32_t>(rowBytes_ / 4);
        return {WrittenKind::ImageData, width, height_, 0, 0, 0, kImageHeaderBytes + rowBytes_ * height_};
    }

private:
    bool fail(ImageOutcome outcome)
    {
        outcome_ = outcome;
        return false;
    }

    // Hands the block to the writing thread, once the block before it is written.
    bool flush()
    {
        if (!filled_)
            return true;
        filled_ = false;
        if (!lastWriteSucceeded())
            return false;
        const std::uint64_t offset = kImageHeaderBytes + std::uint64_t{lowest_} * rowBytes_;
        const bool seek = offset != position_;
        const std::size_t bytes = std::size_t{highest_ - lowest_ + 1} * rowBytes_;
        position_ = offset + bytes;
        std::swap(block_, blockBeingWritten_);
        const unsigned char* data = blockBeingWritten_.data() + (lowest_ - blockFirst_) * rowBytes_;
        std::FILE* file = out_.get();
        // errno is the writing thread's own: a failed write hands it over (a full disk), 0 when written.
        const auto write = [=] {
            const bool written = (!seek || seekFile(file, offset)) && std::fwrite(data, 1, bytes, file) == bytes;
            return written ? 0 : errno;
        };
        try {
            pendingWrite_ = std::async(std::launch::async, write);
        } catch (const std::system_error&) {
            return write() == 0;  // no thread to be had: written here instead
        }
        return true;
    }

    bool lastWriteSucceeded()
    {
        if (!pendingWrite_.valid())
            return true;
        const int error = pendingWrite_.get();
        if (error != 0)
            errno = error;
        return error == 0;
    }

    std::string target_;
    std::string path_;
    ConversionProgress* progress_;
    ImageDataOptions options_;
    FileHandle out_;
    ImageOutcome outcome_ = ImageOutcome::DataWritten;
    std::uint32_t height_ = 0;
    std::uint64_t rowBytes_ = 0;
    std::uint32_t blockRows_ = 1;
    std::vector<unsigned char> block_;
    std::vector<unsigned char> blockBeingWritten_;
    std::future<int> pendingWrite_;
    std::uint32_t blockFirst_ = 0;
    std::uint32_t lowest_ = 0;
    std::uint32_t highest_ = 0;
    bool filled_ = false;
    std::uint64_t position_ = kImageHeaderBytes;
    std::uint64_t rowsDone_ = 0;
};

ImageOutcome decodeInto(const std::string& source, const std::string& target, const std::string& temporary,
                        ConversionProgress* progress, const ImageDataOptions& options, WrittenFile* written)
{
    DataFileWriter writer(target, temporary, progress, options);
    switch (decodeImageFile(source, writer)) {
    case DecodeResult::Decoded: {
        const ImageOutcome outcome = writer.finish();
        if (written && outcome == ImageOutcome::DataWritten)
            *written = writer.written();
        return outcome;
    }
    case DecodeResult::NotDecodable: return ImageOutcome::SourceNotImage;
    case DecodeResult::TooLarge: return ImageOutcome::SourceTooLarge;
    case DecodeResult::Stopped: break;
    }
    return writer.outcome();
}

}  // namespace

ImageOutcome imageFileToData(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    return imageFileToDataWith({}, source, target, progress);
}

ImageOutcome imageFileToDataWith(const ImageDataOptions& options, const std::string& source, const std::string& target,
                                 ConversionProgress* progress, WrittenFile* written)
{
    const std::string temporary = temporaryPathBeside(target);
    ImageOutcome outcome = ImageOutcome::SourceTooLarge;
    try {
        outcome = decodeInto(source, target, temporary, progress, options, written);
    } catch (const std::bad_alloc&) {
        // The decoders' buffers and the writer's block: an image this machine cannot hold.
    }
    if (outcome != ImageOutcome::DataWritten) {
        removeTemporary(temporary);
        return outcome;
    }
    return replaceTarget(temporary, target) ? ImageOutcome::DataWritten : ImageOutcome::TargetNotWritable;
}
