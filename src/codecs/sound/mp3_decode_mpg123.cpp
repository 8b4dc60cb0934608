#include "file_input_stream.hpp"
#include "sound_formats.hpp"
#include "sound_sniff.hpp"

#include <SFML/Audio/SoundFileFactory.hpp>
#include <SFML/Audio/SoundFileReader.hpp>
#include <SFML/System/InputStream.hpp>

#include <mpg123.h>

#include <cstdint>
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

// MPEG audio layer III, decoded to 16-bit samples at the stream's own rate. With the encoder's delay
// and padding in a LAME/Xing header, gapless: the samples are those the encoder was given.
class Mp3Reader : public sf::SoundFileReader {
public:
    static bool check(sf::InputStream& stream) { return sniffSound(stream) == SoundKind::Mp3; }

    ~Mp3Reader() override { mpg123_delete(handle_); }

    bool open(sf::InputStream& stream, Info& info) override
    {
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
        if (frames <= 0)
            return false;
        channels_ = static_cast<unsigned>(channels);
        info.sampleRate = static_cast<unsigned>(rate);
        info.channelCount = channels_;
        info.sampleCount = static_cast<sf::Uint64>(frames) * channels_;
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
