/*
 * Drives a libFLAC stream encoder whose write callback either copies each encoded piece to the
 * file or, in a segment after the first, drops the metadata and renumbers the frames. Call start
 * or startSegment, then write with whole frames, then finish. The destructor finishes a stream
 * that is still started. writeFrame records the smallest and largest frame sizes as written, which
 * minFrameBytes and maxFrameBytes report.
 */
#include "flac_encode_libflac.hpp"

#include "io/open_file.hpp"
#include "flac_frames.hpp"

#include <FLAC/stream_encoder.h>

#include <algorithm>

namespace {

// The header holds the encoder as void*, so each use casts it back here.
FLAC__StreamEncoder* asEncoder(void* encoder)
{
    return static_cast<FLAC__StreamEncoder*>(encoder);
}

// The higher orders cost a seventh more time on one core, which the segments more than make up.
constexpr unsigned kCompressionLevel = 5;
constexpr unsigned kMaxLpcOrder = 12;

}  // namespace

// Static functions that libFLAC calls with the FlacEncoder as client data; as a friend they reach
// its file and segment state.
struct FlacEncoder::Callbacks {
    static std::FILE* fileOf(void* data) { return static_cast<FlacEncoder*>(data)->file_; }

    // libFLAC hands over each frame whole, with its samples; metadata comes with none.
    static FLAC__StreamEncoderWriteStatus write(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                uint32_t samples, uint32_t frame, void* data)
    {
        FlacEncoder& self = *static_cast<FlacEncoder*>(data);
        bool written = true;
        // A later segment's metadata is dropped but reported as written, so libFLAC carries on;
        // only the first segment's file begins with the stream header.
        if (samples > 0)
            written = self.writeFrame(buffer, bytes, frame);
        else if (self.segment_.first)
            written = std::fwrite(buffer, 1, bytes, self.file_) == bytes;
        // A fatal status makes libFLAC stop, so the write or finish that triggered it returns
        // false.
        return written ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }

    static FLAC__StreamEncoderSeekStatus seek(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* data)
    {
        return seekFile(fileOf(data), offset) ? FLAC__STREAM_ENCODER_SEEK_STATUS_OK : FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* data)
    {
        const std::optional<std::uint64_t> position = filePosition(fileOf(data));
        if (!position)
            return FLAC__STREAM_ENCODER_TELL_STATUS_ERROR;
        *offset = *position;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    }
};

FlacEncoder::FlacEncoder() : encoder_(FLAC__stream_encoder_new()) {}

FlacEncoder::~FlacEncoder()
{
    if (!encoder_)
        return;
    // The result is not checked here; finish() clears started_, so this does not run a second
    // time.
    if (started_)
        FLAC__stream_encoder_finish(asEncoder(encoder_));
    FLAC__stream_encoder_delete(asEncoder(encoder_));
}

bool FlacEncoder::start(std::FILE* file, std::uint32_t sampleRate, std::uint32_t channelCount)
{
    return init(file, sampleRate, channelCount);
}

bool FlacEncoder::startSegment(std::FILE* file, std::uint32_t sampleRate, std::uint32_t channelCount,
                               const FlacSegment& segment)
{
    segment_ = segment;
    return init(file, sampleRate, channelCount);
}

bool FlacEncoder::init(std::FILE* file, std::uint32_t sampleRate, std::uint32_t channelCount)
{
    FLAC__StreamEncoder* encoder = asEncoder(encoder_);
    // The compression level sets the predictor order and block size among its presets, so the two
    // calls after it must come later to override them. The sample depth is 16 bits to match
    // write's input.
    if (!encoder || !FLAC__stream_encoder_set_channels(encoder, channelCount) ||
        !FLAC__stream_encoder_set_bits_per_sample(encoder, 16) ||
        !FLAC__stream_encoder_set_sample_rate(encoder, sampleRate) ||
        !FLAC__stream_encoder_set_compression_level(encoder, kCompressionLevel) ||
        !FLAC__stream_encoder_set_max_lpc_order(encoder, kMaxLpcOrder) ||
        !FLAC__stream_encoder_set_blocksize(encoder, kFlacBlockFrames))
        return false;
    file_ = file;
    channelCount_ = channelCount;
    // Only the first segment's STREAMINFO is rewritten at the end: the others have none.
    started_ = FLAC__stream_encoder_init_stream(encoder, Callbacks::write, segment_.first ? Callbacks::seek : nullptr,
                                                segment_.first ? Callbacks::tell : nullptr, nullptr,
                                                this) == FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    return started_;
}

bool FlacEncoder::writeFrame(const unsigned char* bytes, std::size_t size, std::uint32_t frameNumber)
{
    // libFLAC numbers each encoder's frames from 0: a segment starting at frame 100 writes its
    // frame 3 as 103. When the first frame number is 0, the bytes pass through unchanged.
    if (segment_.firstFrameNumber > 0) {
        if (!renumberFlacFrame(bytes, size, segment_.firstFrameNumber + frameNumber, renumbered_))
            return false;
        bytes = renumbered_.data();
        size = renumbered_.size();
    }
    // Sizes are taken after renumbering, because a longer coded number lengthens the frame.
    // minFrameBytes_ stays UINT32_MAX until a frame is written.
    minFrameBytes_ = std::min(minFrameBytes_, static_cast<std::uint32_t>(size));
    maxFrameBytes_ = std::max(maxFrameBytes_, static_cast<std::uint32_t>(size));
    return std::fwrite(bytes, 1, size, file_) == size;
}

bool FlacEncoder::write(const std::int16_t* samples, std::uint64_t count)
{
    // libFLAC takes 32-bit samples, so the input is widened into a reused buffer. The count is
    // divided into frames, so a trailing partial frame is not passed on.
    wide_.assign(samples, samples + count);
    return FLAC__stream_encoder_process_interleaved(asEncoder(encoder_), wide_.data(),
                                                    static_cast<std::uint32_t>(count / channelCount_));
}

bool FlacEncoder::finish()
{
    started_ = false;
    return FLAC__stream_encoder_finish(asEncoder(encoder_));
}
