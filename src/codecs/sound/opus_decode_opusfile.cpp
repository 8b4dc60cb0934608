/*
 * Registers an SFML sound file reader backed by opusfile, which reads through the SFML input
 * stream using the callbacks here. open rejects a file that cannot seek, that changes channel
 * count between links, or that has no samples. read decodes floats in bounded blocks and converts
 * them with floatToSamples. A failed seek sets ended_, so reads return nothing until a seek
 * succeeds.
 */
#include "file_input_stream.hpp"
#include "float_samples.hpp"
#include "sound_formats.hpp"
#include "sound_sniff.hpp"

#include <SFML/Audio/SoundFileFactory.hpp>
#include <SFML/Audio/SoundFileReader.hpp>
#include <SFML/System/InputStream.hpp>

#include <opusfile.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The 64th page hole in a row, with nothing decoded in between, ends reading.
constexpr int kHolesInARow = 64;
// The most samples decoded per call; this bounds the size of decoded_.
constexpr sf::Uint64 kBlockSamples = 64 * 1024;

int readStream(void* handle, unsigned char* into, int bytes)
{
    const sf::Int64 read = static_cast<sf::InputStream*>(handle)->read(into, bytes);
    return read < 0 ? -1 : static_cast<int>(read);
}

// opusfile expects 0 on success and -1 on failure, not the new position.
int seekStream(void* handle, opus_int64 offset, int whence)
{
    return seekInStream(*static_cast<sf::InputStream*>(handle), offset, whence) < 0 ? -1 : 0;
}

opus_int64 tellStream(void* handle)
{
    return static_cast<sf::InputStream*>(handle)->tell();
}

// Ogg Opus, decoded at 48 kHz as Opus always is, with each stream's pre-skip removed. The links of
// a chained file must share one channel count, as the samples of a data file have one.
class OpusReader : public sf::SoundFileReader {
public:
    static bool check(sf::InputStream& stream) { return sniffSound(stream) == SoundKind::OggOpus; }

    ~OpusReader() override { op_free(file_); }

    bool open(sf::InputStream& stream, Info& info) override
    {
        const OpusFileCallbacks callbacks{readStream, seekStream, tellStream, nullptr};
        // opusfile reads from the stream's current position, which sniffing may have moved.
        stream.seek(0);
        file_ = op_open_callbacks(&stream, &callbacks, nullptr, 0, nullptr);
        // op_pcm_total and op_pcm_seek need a seekable file.
        if (!file_ || !op_seekable(file_))
            return false;
        const int links = op_link_count(file_);
        channels_ = op_channel_count(file_, 0);
        for (int link = 1; link < links; ++link) {
            if (op_channel_count(file_, link) != channels_)
                return false;
        }
        const ogg_int64_t frames = op_pcm_total(file_, -1);
        if (channels_ < 1 || channels_ > 8 || frames <= 0)
            return false;
        info.sampleRate = 48000;
        info.channelCount = static_cast<unsigned>(channels_);
        info.sampleCount = static_cast<sf::Uint64>(frames) * static_cast<sf::Uint64>(channels_);
        return true;
    }

    void seek(sf::Uint64 sampleOffset) override
    {
        // SFML gives the offset in samples and opusfile takes frames: offset 10 in stereo is frame
        // 5.
        ended_ = op_pcm_seek(file_, static_cast<ogg_int64_t>(sampleOffset / static_cast<unsigned>(channels_))) != 0;
    }

    sf::Uint64 read(sf::Int16* samples, sf::Uint64 maxCount) override
    {
        sf::Uint64 count = 0;
        int holes = 0;
        // op_read_float writes whole frames, so at least one frame of room must remain. room
        // counts samples across all channels, while the result counts frames.
        while (!ended_ && maxCount - count >= static_cast<unsigned>(channels_)) {
            const std::size_t room = static_cast<std::size_t>(std::min<sf::Uint64>(maxCount - count, kBlockSamples));
            decoded_.resize(room);
            const int frames = op_read_float(file_, decoded_.data(), static_cast<int>(room), nullptr);
            // A page lost from the middle: what follows still decodes, unless nothing does.
            if (frames == OP_HOLE && ++holes < kHolesInARow)
                continue;
            holes = 0;
            // 0 marks the end and a negative value an error; either one stops reading until the
            // next seek.
            if (frames <= 0)
                ended_ = true;
            else {
                const std::size_t got = static_cast<std::size_t>(frames) * static_cast<unsigned>(channels_);
                floatToSamples(decoded_.data(), got, samples + count);
                count += got;
            }
        }
        return count;
    }

private:
    OggOpusFile* file_ = nullptr;
    std::vector<float> decoded_;
    int channels_ = 1;
    bool ended_ = false;
};

}  // namespace

void registerOpusReader()
{
    sf::SoundFileFactory::registerReader<OpusReader>();
}
