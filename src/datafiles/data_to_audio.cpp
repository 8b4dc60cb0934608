/*
 * Converts a data file back into a sound file. dataToAudioFile reads the 8-byte header, fits it to
 * the file's length, checks the format and the target, and picks a writer by the target's
 * extension; the samples then stream block by block through streamSamples into the WAV writer, the
 * FLAC encoder or SFML's writer, while a long FLAC output is encoded in parallel segments. Every
 * path writes a temporary beside the target, which finishAudioConversion puts in place or removes.
 * FLAC and SFML output is read back with soundFileHolds and counts as failed unless it announces
 * the expected rate, channels and length.
 */
#include "audio_data.hpp"

#include "audio_data_layout.hpp"
#include "io/open_file.hpp"
#include "data_to_flac.hpp"
#include "decode_split.hpp"
#include "codecs/sound/file_input_stream.hpp"
#include "codecs/sound/flac_encode_libflac.hpp"
#include "codecs/sound/sfml_file_name.hpp"
#include "codecs/sound/sound_formats.hpp"
#include "codecs/sound/wav_encode.hpp"
#include "sound_format_table.hpp"
#include "target_file.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/Audio/OutputSoundFile.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <optional>
#include <vector>

namespace {

// A folder or a pipe is refused before opening, since the length is read by seeking to the end.
bool openSource(const std::string& source, std::ifstream& stream)
{
    if (!isRegularFile(source))
        return false;
    stream.open(fileSystemPath(source), std::ios::binary);
    return stream.is_open();
}

// Reads one block of the data file's samples; false when the file ends early.
bool readSamples(std::ifstream& input, std::vector<std::int16_t>& block, std::uint64_t count)
{
    // The read fails when fewer than count × 2 bytes remain, and the block is then left unswapped.
    if (!input.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(count * kBytesPerSample)))
        return false;
    swapUnlessLittleEndian(block.data(), count);
    return true;
}

// Hands the data file's samples to a writer block by block, with progress and cancel between
// blocks; writeBlock(samples, count) returns false when the write failed.
template <typename WriteBlock>
AudioOutcome streamSamples(std::ifstream& input, std::uint32_t channelCount, std::uint64_t sampleCount,
                           ConversionProgress* progress, WriteBlock writeBlock)
{
    // Blocks hold whole frames, so each writer is handed only complete frames.
    std::vector<std::int16_t> block(blockSamples(channelCount));
    reportTotal(progress, sampleCount);
    for (std::uint64_t remaining = sampleCount; remaining > 0;) {
        if (cancelRequested(progress))
            return AudioOutcome::Cancelled;
        const std::uint64_t count = std::min<std::uint64_t>(remaining, block.size());
        // A short read stops with SourceNotReadable; the target is left to the caller to discard.
        if (!readSamples(input, block, count))
            return AudioOutcome::SourceNotReadable;
        if (!writeBlock(block.data(), count))
            return AudioOutcome::TargetNotWritable;
        remaining -= count;
        reportDone(progress, sampleCount - remaining);
    }
    return AudioOutcome::SoundWritten;
}

AudioOutcome writeWavFile(std::ifstream& input, const std::string& path, std::uint32_t sampleRate,
                          std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    // Checked before the file is created, so a recording too long for WAV leaves only an empty
    // name to clean up.
    if (sampleCount > kWavMaxSamples)
        return AudioOutcome::TargetNotWritable;
    FileHandle file = openFile(path, "wb");
    WavOutput output;
    if (!file || !startWav(file.get(), sampleRate, static_cast<std::uint16_t>(channelCount), output))
        return AudioOutcome::TargetNotWritable;
    const auto writeBlock = [&output](const std::int16_t* samples, std::uint64_t count) {
        return writeWavSamples(output, samples, count);
    };
    const AudioOutcome outcome = streamSamples(input, channelCount, sampleCount, progress, writeBlock);
    if (outcome != AudioOutcome::SoundWritten)
        return outcome;
    // finishWav comes first, then the close, whose result is checked because buffered data may be
    // written only then.
    return finishWav(output) && std::fclose(file.release()) == 0 ? AudioOutcome::SoundWritten
                                                              : AudioOutcome::TargetNotWritable;
}

// SFML's writers report no failed write, so the finished file must announce what was written.
bool soundFileHolds(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount,
                    std::uint64_t sampleCount)
{
    // The expected shape comes from writtenSoundReadsBackAs, since a written format may read back
    // with a different rate or frame count than was written. With 2 channels and 1000 samples, 500
    // frames are expected and the file must report 1000 samples.
    const FileHandle file = openFile(path, "rb");
    if (!file)
        return false;
    FileInputStream stream(file.get());
    sf::InputSoundFile written;
    const SoundShape expected = writtenSoundReadsBackAs(path, SoundShape{sampleRate, sampleCount / channelCount});
    return written.openFromStream(stream) && written.getSampleRate() == expected.sampleRate &&
           written.getChannelCount() == channelCount && written.getSampleCount() == expected.frames * channelCount;
}

AudioOutcome writeFlacFile(std::ifstream& input, const std::string& path, std::uint32_t sampleRate,
                           std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    // The single-stream FLAC path, used when one segment is enough.
    FileHandle file = openFile(path, "wb");
    FlacEncoder encoder;
    if (!file || !encoder.start(file.get(), sampleRate, channelCount))
        return AudioOutcome::TargetNotWritable;
    const auto writeBlock = [&encoder](const std::int16_t* samples, std::uint64_t count) {
        return encoder.write(samples, count);
    };
    const AudioOutcome outcome = streamSamples(input, channelCount, sampleCount, progress, writeBlock);
    if (outcome != AudioOutcome::SoundWritten)
        return outcome;
    if (!encoder.finish() || std::fclose(file.release()) != 0)
        return AudioOutcome::TargetNotWritable;
    // The check runs on the closed file, so it sees what actually reached the disk.
    return soundFileHolds(path, sampleRate, channelCount, sampleCount) ? AudioOutcome::SoundWritten
                                                                      : AudioOutcome::TargetNotWritable;
}

AudioOutcome writeWithSfml(std::ifstream& input, const std::string& name, std::uint32_t sampleRate,
                           std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    // SFML picks the writer from the extension; unknown ones, and rates a writer refuses, fail here.
    sf::OutputSoundFile output;
    if (!output.openFromFile(name, sampleRate, channelCount))
        return AudioOutcome::TargetNotWritable;
    const auto writeBlock = [&output](const std::int16_t* samples, std::uint64_t count) {
        // Returns true whatever happened, since SFML's write reports nothing; the read-back in
        // writeSfmlSoundFile is the only check.
        output.write(samples, count);
        return true;
    };
    return streamSamples(input, channelCount, sampleCount, progress, writeBlock);
}

// Ogg Vorbis goes through SFML's writer, which opens the file by a name of its own.
AudioOutcome writeSfmlSoundFile(std::ifstream& input, const std::string& path, std::uint32_t sampleRate,
                                std::uint32_t channelCount, std::uint64_t sampleCount, ConversionProgress* progress)
{
    // The target is created or emptied under its own path before SFML opens it by the name
    // sfmlFileName gives.
    const std::optional<SfmlFileName> name = sfmlFileName(path);
    if (!name || !openFile(path, "wb"))
        return AudioOutcome::TargetNotWritable;
    const AudioOutcome outcome = writeWithSfml(input, name->narrow, sampleRate, channelCount, sampleCount, progress);
    const bool written = outcome == AudioOutcome::SoundWritten;
    // settleSfmlFile is called whether the write succeeded or not, with `written` saying which; if
    // it fails the result is TargetNotWritable, even over a cancellation.
    if (!settleSfmlFile(*name, path, written))
        return AudioOutcome::TargetNotWritable;
    if (!written)
        return outcome;
    return soundFileHolds(path, sampleRate, channelCount, sampleCount) ? AudioOutcome::SoundWritten
                                                                      : AudioOutcome::TargetNotWritable;
}

}  // namespace

AudioOutcome dataToAudioFile(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    return dataToAudioFile(source, target, progress, defaultDecodeSplit());
}

AudioOutcome dataToAudioFile(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split, WrittenFile* written)
{
    // Registers the formats before soundFormatWrittenAs looks the target up.
    registerSoundFormats();
    std::ifstream input;
    if (!openSource(source, input))
        return AudioOutcome::SourceNotReadable;
    // tellg gives -1 when the position cannot be read, which is caught below.
    input.seekg(0, std::ios::end);
    const std::streamoff length = input.tellg();
    if (length < 0)
        return AudioOutcome::SourceNotReadable;
    if (static_cast<std::uint64_t>(length) < kAudioHeaderBytes)
        return AudioOutcome::HeaderTooShort;

    unsigned char header[OK_DATA_HEADER_BYTES];
    input.seekg(0);
    if (!input.read(reinterpret_cast<char*>(header), sizeof header))
        return AudioOutcome::SourceNotReadable;
    // A rate or channel count of 0 is refused below with every other format SFML has no use for.
    ok_data_audio audio{};
    ok_data_audio_header(header, &audio);
    // The header's counts are fitted to the file's actual length before any count is trusted.
    ok_data_audio_fit_length(&audio, static_cast<std::uint64_t>(length));
    const std::uint32_t sampleRate = audio.sample_rate;
    const std::uint32_t channelCount = audio.channel_count;

    // A trailing odd byte is ignored, and so is an incomplete last frame.
    const std::uint64_t wholeFrameSamples = audio.frame_count * channelCount;
    // With 2 channels and 4003 bytes after the header, 2001 samples are present, 1000 whole frames
    // remain and 2000 samples are written; a channel count of 0 gives 0 samples and is refused
    // here.
    if (!audioFormatIsAccepted(wholeFrameSamples, sampleRate, channelCount))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;

    // No known format, or one without a writer, gives TargetNotWritable, which the report turns
    // into TargetTypeUnknown when soundFormatWrittenAs finds nothing.
    const SoundFormat* format = soundFormatWrittenAs(target);
    const SoundWriter writer = format ? format->writer : SoundWriter::None;
    if (writer == SoundWriter::None)
        return AudioOutcome::TargetNotWritable;

    // Filled before writing and handed to finishAudioConversion; runConversion clears it again if
    // the conversion fails.
    if (written)
        *written = {WrittenKind::Sound, 0, 0, sampleRate, channelCount, wholeFrameSamples, 0};
    const std::string temporary = temporaryPathBeside(target);
    const std::uint64_t frameCount = wholeFrameSamples / channelCount;
    // Decides between the segmented FLAC path and the single stream; 1 means a single stream.
    const unsigned flacSegments = flacSegmentsFor(frameCount, split.segments, split.minSegmentFrames);
    if (writer == SoundWriter::OurFlac && flacSegments > 1) {
        // The segments open the source themselves, so this stream is no longer needed.
        input.close();
        AudioOutcome outcome = writeFlacInSegments({source, sampleRate, channelCount, frameCount}, temporary, target,
                                                   flacSegments, progress);
        // The joined temporary is read back before it may replace the target.
        if (outcome == AudioOutcome::SoundWritten && !soundFileHolds(temporary, sampleRate, channelCount, wholeFrameSamples))
            outcome = AudioOutcome::TargetNotWritable;
        return finishAudioConversion(outcome, AudioOutcome::SoundWritten, temporary, target, written);
    }
    const AudioOutcome outcome =
        writer == SoundWriter::OurWav    ? writeWavFile(input, temporary, sampleRate, channelCount, wholeFrameSamples, progress)
        : writer == SoundWriter::OurFlac ? writeFlacFile(input, temporary, sampleRate, channelCount, wholeFrameSamples, progress)
                                         : writeSfmlSoundFile(input, temporary, sampleRate, channelCount, wholeFrameSamples, progress);
    // Closed before finishAudioConversion moves the temporary into place.
    input.close();
    return finishAudioConversion(outcome, AudioOutcome::SoundWritten, temporary, target, written);
}
