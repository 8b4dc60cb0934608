/*
 * Opens a sound file with one of two readers and hides which one behind read and seek. The first
 * bytes choose: WAV goes to the own reader, anything else to SFML through a stream over the same
 * file. Read and seek then branch on whether sfml_ is set.
 */
#include "sound_file_reader.hpp"

#include "codecs/sound/ogg_end.hpp"
#include "codecs/sound/sound_formats.hpp"
#include "codecs/sound/sound_sniff.hpp"
#include "sound_format_table.hpp"

#include <algorithm>
#include <optional>

bool SoundFileReader::open(const std::string& utf8Path)
{
    file_ = openFile(utf8Path, "rb");
    if (!file_)
        return false;
    // WAV is tried first, so no sound formats need registering for it.
    if (looksLikeWav(file_.get())) {
        if (!openWav(file_.get(), wav_))
            return false;
        const std::optional<std::uint64_t> start = filePosition(file_.get());
        if (!start)
            return false;
        // Where the samples begin, kept so seek can turn a sample offset into a byte position.
        wavDataStart_ = *start;
        formatName_ = soundFormatOf(SoundKind::Wav)->name;
        sampleRate_ = wav_.sampleRate;
        channelCount_ = wav_.channelCount;
        sampleCount_ = wav_.sampleCount;
        return true;
    }
    // The formats are registered before SFML's factory is asked to open the stream.
    registerSoundFormats();
    stream_ = std::make_unique<FileInputStream>(file_.get());
    const SoundKind kind = sniffSound(*stream_);
    const SoundFormat* format = soundFormatOf(kind);
    formatName_ = format ? format->name : "sound";
    // Only Ogg Vorbis and Ogg Opus files are checked for a missing end-of-stream page.
    endMissing_ = (kind == SoundKind::OggVorbis || kind == SoundKind::OggOpus) && !oggEndsWithStreamEnd(file_.get());
    formatChanges_ = kind == SoundKind::Mp3 && mp3StreamChangesFormat(*stream_);
    // sfml_ reads through stream_, which reads file_; members are destroyed in reverse order of
    // declaration, so sfml_ goes first and file_ last.
    sfml_ = std::make_unique<sf::InputSoundFile>();
    if (!sfml_->openFromStream(*stream_))
        return false;
    sampleRate_ = sfml_->getSampleRate();
    channelCount_ = sfml_->getChannelCount();
    sampleCount_ = sfml_->getSampleCount();
    return true;
}

std::uint64_t SoundFileReader::read(std::int16_t* samples, std::uint64_t maxCount)
{
    if (sfml_)
        return sfml_->read(samples, maxCount);
    return readWavSamples(wav_, samples, maxCount);
}

bool SoundFileReader::seek(std::uint64_t sampleOffset)
{
    if (sfml_) {
        sfml_->seek(sampleOffset);
        return true;
    }
    // Offsets past the end are held to the end. Example: offset 1000 with 2 bytes per sample seeks
    // 2000 bytes past the data's start, and samplesLeft becomes what follows it.
    const std::uint64_t offset = std::min(sampleOffset, wav_.sampleCount);
    if (!seekFile(file_.get(), wavDataStart_ + offset * wav_.bytesPerSample))
        return false;
    wav_.samplesLeft = wav_.sampleCount - offset;
    return true;
}
