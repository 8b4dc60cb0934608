/*
 * Decodes FLAC through libFLAC's stream decoder, fed from a FILE by static callbacks that find
 * their FlacDecoder through the client pointer. open records the file's length, installs the
 * callbacks and reads the metadata, so format_ holds STREAMINFO. read drains pending_ and decodes
 * one frame at a time when it runs dry; takeFrame turns each decoded frame into interleaved 16-bit
 * samples that replace pending_. seek empties pending_ and asks libFLAC to jump. Errors libFLAC
 * reports outside a seek set irregular_. read and seek use the decoder that open initialised.
 */
#include "flac_decode_libflac.hpp"

#include "io/open_file.hpp"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cstring>

namespace {

// decoder_ is stored untyped, and every use casts it back through here.
FLAC__StreamDecoder* asDecoder(void* decoder)
{
    return static_cast<FLAC__StreamDecoder*>(decoder);
}

}  // namespace

// A nested struct, so its static functions reach FlacDecoder's private members; each one recovers
// the decoder from the pointer given to init.
struct FlacDecoder::Callbacks {
    static FlacDecoder& of(void* data) { return *static_cast<FlacDecoder*>(data); }

    static FLAC__StreamDecoderReadStatus read(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        std::FILE* file = of(data).file_;
        *bytes = std::fread(buffer, 1, *bytes, file);
        // A short read still continues. Only zero bytes ends the read, and ferror tells a read
        // error (abort) from a true end of stream.
        if (*bytes > 0)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        return std::ferror(file) ? FLAC__STREAM_DECODER_READ_STATUS_ABORT : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        return seekFile(of(data).file_, offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        const std::optional<std::uint64_t> position = filePosition(of(data).file_);
        if (!position)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = *position;
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    // Reports the length measured at open; it is not queried again.
    static FLAC__StreamDecoderLengthStatus length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        *length = of(data).length_;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool eof(const FLAC__StreamDecoder*, void* data)
    {
        FlacDecoder& self = of(data);
        const std::optional<std::uint64_t> position = filePosition(self.file_);
        // A position that cannot be read counts as the end, as does any position at or past the
        // recorded length.
        return !position || *position >= self.length_;
    }

    static FLAC__StreamDecoderWriteStatus write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                const FLAC__int32* const buffer[], void* data)
    {
        // Every frame is accepted; a frame that does not match the format is flagged in takeFrame,
        // and decoding goes on.
        of(data).takeFrame(frame->header.blocksize, frame->header.channels, frame->header.bits_per_sample, buffer);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        // Only STREAMINFO fills format_; any other block is ignored.
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        FlacFormat& format = of(data).format_;
        const FLAC__StreamMetadata_StreamInfo& info = block->data.stream_info;
        format.sampleRate = info.sample_rate;
        format.channelCount = info.channels;
        format.bitsPerSample = info.bits_per_sample;
        // This counts samples per channel; STREAMINFO stores 0 when the total is unknown.
        format.frameCount = info.total_samples;
        std::memcpy(format.md5.data(), info.md5sum, format.md5.size());
    }

    static void error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        FlacDecoder& self = of(data);
        // Reports made while a seek probes the stream are ignored. Any other error marks the
        // stream irregular without stopping it.
        if (!self.seeking_)
            self.irregular_ = true;
    }
};

FlacDecoder::FlacDecoder() : decoder_(FLAC__stream_decoder_new()) {}

FlacDecoder::~FlacDecoder()
{
    if (decoder_)
        FLAC__stream_decoder_delete(asDecoder(decoder_));
}

bool FlacDecoder::open(std::FILE* file)
{
    const std::optional<std::uint64_t> length = fileLength(file);
    if (!decoder_ || !length)
        return false;
    file_ = file;
    length_ = *length;
    if (FLAC__stream_decoder_init_stream(asDecoder(decoder_), Callbacks::read, Callbacks::seek, Callbacks::tell,
                                         Callbacks::length, Callbacks::eof, Callbacks::write, Callbacks::metadata,
                                         Callbacks::error, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;
    // Open fails unless a STREAMINFO with at least one channel was reported while the metadata was
    // read.
    return FLAC__stream_decoder_process_until_end_of_metadata(asDecoder(decoder_)) && format_.channelCount > 0;
}

// The conversion SFML's reader makes; a depth it has no case for gives silence, as there.
void FlacDecoder::takeFrame(std::uint32_t blockSize, std::uint32_t channels, std::uint32_t bits,
                            const std::int32_t* const* channelSamples)
{
    // A frame whose channel count or depth differs from STREAMINFO is still converted with its own
    // values, but it flags the stream.
    if (channels != format_.channelCount || bits != format_.bitsPerSample)
        irregular_ = true;
    // The shift brings each depth to 16 bits. For 24-bit, 0x123456 >> 8 gives 0x1234. For 8-bit,
    // shifting left by 8 turns 0x7F into 0x7F00 and -128 into -32768.
    int shift = 0;
    switch (bits) {
    case 8:
        shift = -8;
        break;
    case 16:
        break;
    case 24:
        shift = 8;
        break;
    case 32:
        shift = 16;
        break;
    default:
        irregular_ = true;
        break;
    }
    // Any depth without a case, such as 12 or 20 bits, becomes zeros that still fill the frame's
    // full length.
    const bool silent = bits != 8 && bits != 16 && bits != 24 && bits != 32;
    // pending_ is replaced, not appended to. read decodes only after the earlier samples are
    // drained, so none are lost.
    pending_.resize(std::size_t{blockSize} * channels);
    pendingStart_ = 0;
    std::int16_t* out = pending_.data();
    // Samples are interleaved by frame: with two channels the order is L0 R0 L1 R1.
    for (std::uint32_t i = 0; i < blockSize; ++i) {
        for (std::uint32_t channel = 0; channel < channels; ++channel) {
            const std::int32_t value = channelSamples[channel][i];
            if (silent)
                *out++ = 0;
            else if (shift < 0)
                *out++ = static_cast<std::int16_t>(static_cast<std::uint32_t>(value) << 8);
            else
                *out++ = static_cast<std::int16_t>(value >> shift);
        }
    }
}

std::uint64_t FlacDecoder::read(std::int16_t* samples, std::uint64_t maxCount)
{
    std::uint64_t count = 0;
    FLAC__StreamDecoder* decoder = asDecoder(decoder_);
    for (;;) {
        // The amount taken is limited both by the room left and by what is pending. For example,
        // maxCount 4096, count 1000 and 500 pending gives take 500.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(maxCount - count, pending_.size() - pendingStart_));
        std::copy_n(pending_.data() + pendingStart_, take, samples + count);
        pendingStart_ += take;
        count += take;
        // Fewer than maxCount comes back only once ended_ is set; a return of 0 means nothing is
        // left.
        if (count == maxCount || ended_)
            return count;
        // As SFML's reader does: the frame a call decodes counts even when the stream ends in it.
        if (!FLAC__stream_decoder_process_single(decoder) ||
            FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM)
            ended_ = true;
    }
}

bool FlacDecoder::seek(std::uint64_t frame)
{
    // Leftovers from the old position are dropped before the seek, so whatever the seek itself
    // delivers to takeFrame is kept.
    pending_.clear();
    pendingStart_ = 0;
    // ended_ is reset so that reading resumes after a seek back from the end.
    ended_ = false;
    FLAC__StreamDecoder* decoder = asDecoder(decoder_);
    // Seeking probes the stream at byte offsets that need not start a frame: what libFLAC reports
    // on the way is not a fault of the stream.
    seeking_ = true;
    const bool found = FLAC__stream_decoder_seek_absolute(decoder, frame);
    // Cleared before the result is checked, so errors after the seek count as faults again.
    seeking_ = false;
    if (found)
        return true;
    // A failed seek leaves the decoder to be flushed before it decodes again.
    if (FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
        FLAC__stream_decoder_flush(decoder);
    // After a failure pending_ is empty and ended_ is false, so the next read decodes from
    // wherever libFLAC stands.
    return false;
}
