/*
 * Decodes a whole Ogg Opus file through opusfile, which reads the caller's FILE through stdio
 * callbacks. open checks the first and last pages itself, rewinds, then keeps only a seekable
 * single-link stream; read and seek need it to have succeeded.
 */
#include "opus_decoder.hpp"

#include "float_samples.hpp"
#include "io/open_file.hpp"

#include <opusfile.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr std::uint32_t kMaxChannels = 8;
// Opus packets last at most 120 ms: 5760 frames at 48 kHz.
constexpr std::size_t kFramesPerRead = 5760;
// An Ogg page is at most 65307 bytes; its header at least 27.
constexpr std::uint64_t kLargestPage = 65307;
constexpr std::size_t kPageHeaderBytes = 27;
// Header-type bit at byte 5 marking a stream's last page.
constexpr unsigned char kEndOfStream = 0x04;

std::FILE* asFile(void* source)
{
    return static_cast<std::FILE*>(source);
}

int readFile(void* source, unsigned char* into, int bytes)
{
    const std::size_t read = std::fread(into, 1, static_cast<std::size_t>(bytes), asFile(source));
    // -1 only when nothing came and the error flag is set; 0 at the end.
    return read == 0 && std::ferror(asFile(source)) ? -1 : static_cast<int>(read);
}

int seekFileFrom(void* source, opus_int64 offset, int whence)
{
    return seekFileWhence(asFile(source), offset, whence) ? 0 : -1;
}

opus_int64 tellFile(void* source)
{
    const std::optional<std::uint64_t> position = filePosition(asFile(source));
    return position && *position <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<opus_int64>(*position) : -1;
}

// The file is the caller's to close.
const OpusFileCallbacks kCallbacks = {readFile, seekFileFrom, tellFile, nullptr};

// Whether the file's last bytes are one Ogg page that ends the stream: a file cut short, or one
// with anything after its stream, is left to the sequential reader to judge.
bool endsWithLastPage(std::FILE* file)
{
    const std::optional<std::uint64_t> length = fileLength(file);
    if (!length)
        return false;
    // The last 65307 bytes, or all of a shorter file: 100000 bytes give a tail from 34693.
    const std::uint64_t tailStart = *length - std::min(*length, kLargestPage);
    std::vector<unsigned char> tail(static_cast<std::size_t>(*length - tailStart));
    if (!seekFile(file, tailStart) || !readExactly(file, tail.data(), tail.size()))
        return false;
    // Scans backwards from the last offset where a 27-byte header fits; a tail under 27 bytes
    // yields false.
    for (std::size_t at = tail.size() >= kPageHeaderBytes ? tail.size() - kPageHeaderBytes + 1 : 0; at-- > 0;) {
        const unsigned char* page = tail.data() + at;
        if (std::memcmp(page, "OggS", 4) != 0 || at + kPageHeaderBytes + page[26] > tail.size())
            continue;
        std::size_t end = at + kPageHeaderBytes + page[26];
        for (unsigned segment = 0; segment < page[26]; ++segment)
            end += page[kPageHeaderBytes + segment];
        // The first candidate from the end whose segments reach exactly the file's end decides; a
        // stray "OggS" that does not line up is passed over.
        if (end == tail.size())
            return (page[5] & kEndOfStream) != 0;
    }
    return false;
}

}  // namespace

OpusDecoder::~OpusDecoder()
{
    op_free(file_);
}

bool OpusDecoder::open(std::FILE* file)
{
    unsigned char head[4] = {};
    // endsWithLastPage moves the file position, hence the rewind to 0.
    if (!readExactly(file, head, sizeof head) || std::memcmp(head, "OggS", 4) != 0 || !endsWithLastPage(file) ||
        !seekFile(file, 0))
        return false;
    file_ = op_open_callbacks(file, &kCallbacks, nullptr, 0, nullptr);
    // From here file_ stays set when open fails, so the destructor still frees it.
    if (!file_ || !op_seekable(file_) || op_link_count(file_) != 1)
        return false;
    const int channels = op_channel_count(file_, -1);
    const ogg_int64_t frames = op_pcm_total(file_, -1);
    if (channels < 1 || static_cast<std::uint32_t>(channels) > kMaxChannels || frames <= 0)
        return false;
    channelCount_ = static_cast<std::uint32_t>(channels);
    frameCount_ = static_cast<std::uint64_t>(frames);
    decoded_.resize(kFramesPerRead * channelCount_);
    return true;
}

std::uint64_t OpusDecoder::read(std::int16_t* samples, std::uint64_t maxCount)
{
    std::uint64_t count = 0;
    // Runs while a whole frame fits: with 2 channels and maxCount 11, at most 5 frames come, count
    // reaches 10 and the loop stops.
    while (maxCount - count >= channelCount_) {
        const std::uint64_t room = std::min<std::uint64_t>(maxCount - count, decoded_.size());
        // The size is in samples over all channels and the result is in frames; a call may return
        // less than asked.
        const int frames = op_read_float(file_, decoded_.data(), static_cast<int>(room), nullptr);
        if (frames <= 0) {
            irregular_ = irregular_ || frames < 0;
            break;
        }
        const std::size_t got = static_cast<std::size_t>(frames) * channelCount_;
        floatToSamples(decoded_.data(), got, samples + count);
        count += got;
    }
    return count;
}

bool OpusDecoder::seek(std::uint64_t frame)
{
    return frame <= static_cast<std::uint64_t>(INT64_MAX) && op_pcm_seek(file_, static_cast<ogg_int64_t>(frame)) == 0;
}
