#include "sound_formats.hpp"

#include "io/open_file.hpp"

#include <SFML/Audio/SoundFileFactory.hpp>
#include <SFML/Audio/SoundFileWriter.hpp>

#include <opusenc.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr std::uint64_t kOpusRate = 48000;

bool isOpusName(const std::string& filename)
{
    const std::size_t dot = filename.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = filename.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".opus";
}

int writeFile(void* file, const unsigned char* bytes, opus_int32 length)
{
    return std::fwrite(bytes, 1, static_cast<std::size_t>(length), static_cast<std::FILE*>(file)) ==
                   static_cast<std::size_t>(length)
               ? 0
               : 1;
}

int keepFileOpen(void*)
{
    return 0;
}

// .opus by libopusenc at its default bit rate. Rates other than Opus's own are resampled by
// libopusenc, as every Opus encoder does; one it cannot take fails the open. Up to two channels
// as plain Opus, more in the Vorbis channel order (mapping family 1), as Ogg Vorbis files have.
class OpusWriter : public sf::SoundFileWriter {
public:
    static bool check(const std::string& filename) { return isOpusName(filename); }

    ~OpusWriter() override
    {
        if (encoder_) {
            ope_encoder_drain(encoder_);
            ope_encoder_destroy(encoder_);
        }
        ope_comments_destroy(comments_);
    }

    bool open(const std::string& filename, unsigned int sampleRate, unsigned int channelCount) override
    {
        file_ = openFile(filename, "wb");
        comments_ = ope_comments_create();
        if (!file_ || !comments_ || sampleRate > 768000 || channelCount < 1 || channelCount > 8)
            return false;
        const OpusEncCallbacks callbacks{writeFile, keepFileOpen};
        int error = OPE_OK;
        encoder_ = ope_encoder_create_callbacks(&callbacks, file_.get(), comments_, static_cast<opus_int32>(sampleRate),
                                                static_cast<int>(channelCount), channelCount <= 2 ? 0 : 1, &error);
        channels_ = channelCount;
        return encoder_ && error == OPE_OK;
    }

    void write(const sf::Int16* samples, sf::Uint64 count) override
    {
        ope_encoder_write(encoder_, samples, static_cast<int>(count / channels_));
    }

private:
    // Declared first, so that it is closed after the encoder has written its last page.
    FileHandle file_;
    OggOpusComments* comments_ = nullptr;
    OggOpusEnc* encoder_ = nullptr;
    unsigned channels_ = 1;
};

}  // namespace

SoundShape writtenSoundReadsBackAs(const std::string& name, SoundShape written)
{
    if (!isOpusName(name) || written.sampleRate == 0)
        return written;
    return SoundShape{kOpusRate, (written.frames * kOpusRate + written.sampleRate - 1) / written.sampleRate};
}

void registerOpusWriter()
{
    sf::SoundFileFactory::registerWriter<OpusWriter>();
}
