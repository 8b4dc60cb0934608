/*
 * Decodes Ogg Vorbis through libvorbisfile, which reads the caller's FILE through stdio callbacks.
 * open records the stream's shape and whether seeks land exactly; read asks ov_read for
 * little-endian signed 16-bit words until the buffer is full or the stream ends.
 */
#include "vorbis_decode_libvorbisfile.hpp"

#include "io/open_file.hpp"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>

namespace {

std::FILE* asFile(void* source)
{
    return static_cast<std::FILE*>(source);
}

size_t readFile(void* into, size_t size, size_t count, void* source)
{
    return std::fread(into, size, count, asFile(source));
}

int seekFileFrom(void* source, ogg_int64_t offset, int whence)
{
    return seekFileWhence(asFile(source), offset, whence) ? 0 : -1;
}

long tellFile(void* source)
{
    const std::optional<std::uint64_t> position = filePosition(asFile(source));
    // -1 when the position is unknown or does not fit a long.
    return position && *position <= static_cast<std::uint64_t>(LONG_MAX) ? static_cast<long>(*position) : -1;
}

// The file is the caller's to close.
const ov_callbacks kCallbacks = {readFile, seekFileFrom, nullptr, tellFile};

}  // namespace

// The header only declares OggVorbis_File, so it lives on the heap.
VorbisDecoder::VorbisDecoder() : vorbis_(std::make_unique<OggVorbis_File>()) {}

VorbisDecoder::~VorbisDecoder()
{
    if (opened_)
        ov_clear(vorbis_.get());
}

bool VorbisDecoder::open(std::FILE* file)
{
    if (ov_open_callbacks(file, vorbis_.get(), nullptr, 0, kCallbacks) < 0)
        return false;
    // Set before the checks below, so a stream they refuse is still cleared by the destructor.
    opened_ = true;
    const vorbis_info* info = ov_info(vorbis_.get(), -1);
    const ogg_int64_t total = ov_pcm_total(vorbis_.get(), -1);
    if (!info || info->channels <= 0 || info->rate <= 0 || total < 0)
        return false;
    sampleRate_ = static_cast<std::uint32_t>(info->rate);  // as SFML keeps it
    channelCount_ = static_cast<std::uint32_t>(info->channels);
    frameCount_ = static_cast<std::uint64_t>(total);
    // pcmlengths[0] is where the first link begins, as its first granule position places it.
    seeksExactly_ = ov_seekable(vorbis_.get()) && ov_streams(vorbis_.get()) == 1 && vorbis_->pcmlengths &&
                    vorbis_->pcmlengths[0] == 0;
    return true;
}

std::uint64_t VorbisDecoder::read(std::int16_t* samples, std::uint64_t maxCount)
{
    std::uint64_t count = 0;
    while (count < maxCount) {
        // Bytes wanted, twice the samples left, capped at an even INT_MAX so only whole samples
        // are asked for: 3 samples left ask for 6 bytes.
        const int bytes = static_cast<int>(std::min<std::uint64_t>((maxCount - count) * 2, INT_MAX & ~1));
        const long got = ov_read(vorbis_.get(), reinterpret_cast<char*>(samples + count), bytes, 0, 2, 1, nullptr);
        if (got <= 0) {
            irregular_ = irregular_ || got < 0;
            break;
        }
        // ov_read returns bytes; two per sample.
        count += static_cast<std::uint64_t>(got) / 2;
    }
    return count;
}

bool VorbisDecoder::seek(std::uint64_t frame)
{
    return frame <= static_cast<std::uint64_t>(INT64_MAX) && ov_pcm_seek(vorbis_.get(), static_cast<ogg_int64_t>(frame)) == 0;
}
