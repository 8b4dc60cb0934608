#include "file_input_stream.hpp"
#include "sound_formats.hpp"
#include "sound_sniff.hpp"

#include <SFML/Audio/SoundFileFactory.hpp>
#include <SFML/Audio/SoundFileReader.hpp>
#include <SFML/System/InputStream.hpp>

#include <mpg123.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <sys/types.h>

namespace {

// libmpg123 reads through these, so that any stream SFML hands us (a wide-named file on Windows
// included) decodes.
ssize_t readStream(void* handle, void* into, size_t bytes)
{
    const sf::Int64 read = static_cast<sf::InputStream*>(handle)->read(into, static_cast<sf::Int64>(bytes));
    return read < 0 ? -1 : static_cast<ssize_t>(read);
}

off_t seekStream(void* handle, off_t offset, int whence)
{
    return static_cast<off_t>(seekInStream(*static_cast<sf::InputStream*>(handle), offset, whence));
}

std::uint32_t bigEndian32(const unsigned char* bytes)
{
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

// The MPEG frames a Xing/Info or VBRI header in the first frame gives, or 0 when there is
// none: only these say how long the stream was written; anything else is a guess from the size.
std::uint64_t headerFrameCount(sf::InputStream& stream)
{
    const std::optional<std::uint64_t> offset = mp3FirstFrameOffset(stream);
    unsigned char frame[64] = {};
    if (!offset || stream.seek(static_cast<sf::Int64>(*offset)) != static_cast<sf::Int64>(*offset) ||
        stream.read(frame, sizeof frame) != sizeof frame)
        return 0;
    const bool mpeg1 = ((frame[1] >> 3) & 3) == 3;
    const bool mono = (frame[3] >> 6) == 3;
    const bool crc = (frame[1] & 1) == 0;
    const std::size_t xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17)) + (crc ? 2 : 0);
    if ((std::memcmp(frame + xing, "Xing", 4) == 0 || std::memcmp(frame + xing, "Info", 4) == 0) &&
        (bigEndian32(frame + xing + 4) & 1))
        return bigEndian32(frame + xing + 8);
    constexpr std::size_t kVbri = 4 + 32;
    if (std::memcmp(frame + kVbri, "VBRI", 4) == 0)
        return bigEndian32(frame + kVbri + 14);
    return 0;
}

// MPEG audio layer III, decoded to 16-bit samples at the stream's own rate. With the encoder's delay
// and padding in a LAME/Xing header, gapless: the samples are those the encoder was given.
class Mp3Reader : public sf::SoundFileReader {
public:
    static bool check(sf::InputStream& stream) { return sniffSound(stream) == SoundKind::Mp3; }

    ~Mp3Reader() override { mpg123_delete(handle_); }

    bool open(sf::InputStream& stream, Info& info) override
    {
        const std::uint64_t announcedFrames = headerFrameCount(stream);
        if (stream.seek(0) != 0)
            return false;
        handle_ = mpg123_new(nullptr, nullptr);
        if (!handle_)
            return false;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        // One encoding at every rate, so the decoder never converts rates; a stream that changes its
        // rate or channels part way ends there.
        if (mpg123_param(handle_, MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0) != MPG123_OK ||
            mpg123_param(handle_, MPG123_RESYNC_LIMIT, 64 * 1024, 0) != MPG123_OK ||
            mpg123_format_none(handle_) != MPG123_OK || !allowSigned16())
            return false;
        if (mpg123_replace_reader_handle(handle_, readStream, seekStream, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, &stream) != MPG123_OK ||
            mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK ||
            encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate <= 0)
            return false;
        // Walks the frames once for the exact length; the file's own frame count may be missing or wrong.
        if (mpg123_scan(handle_) != MPG123_OK)
            return false;
        const off_t frames = mpg123_length(handle_);
        const off_t mpegFrames = mpg123_framelength(handle_);
        if (frames <= 0 || mpegFrames <= 0)
            return false;
        // A stream that holds fewer frames than its header gives was cut: it is announced whole, so
        // that reading it falls short. One frame is let go, as VBRI writers differ on counting their own.
        sf::Uint64 length = static_cast<sf::Uint64>(frames);
        if (announcedFrames > static_cast<std::uint64_t>(mpegFrames) + 1)
            length += (announcedFrames - static_cast<std::uint64_t>(mpegFrames)) * static_cast<sf::Uint64>(mpg123_spf(handle_));
        channels_ = static_cast<unsigned>(channels);
        info.sampleRate = static_cast<unsigned>(rate);
        info.channelCount = channels_;
        info.sampleCount = length * channels_;
        return true;
    }

    void seek(sf::Uint64 sampleOffset) override
    {
        if (mpg123_seek(handle_, static_cast<off_t>(sampleOffset / channels_), SEEK_SET) < 0)
            ended_ = true;
        else
            ended_ = false;
    }

    sf::Uint64 read(sf::Int16* samples, sf::Uint64 maxCount) override
    {
        sf::Uint64 count = 0;
        while (!ended_ && count < maxCount) {
            size_t done = 0;
            const int result = mpg123_read(handle_, reinterpret_cast<unsigned char*>(samples + count),
                                           static_cast<size_t>(maxCount - count) * sizeof(sf::Int16), &done);
            count += done / sizeof(sf::Int16);
            if (result != MPG123_OK)
                ended_ = true;
        }
        return count;
    }

private:
    bool allowSigned16()
    {
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i) {
            if (mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
                return false;
        }
        return rateCount > 0;
    }

    mpg123_handle* handle_ = nullptr;
    unsigned channels_ = 1;
    bool ended_ = false;
};

}  // namespace

void registerMp3Reader()
{
    sf::SoundFileFactory::registerReader<Mp3Reader>();
}
