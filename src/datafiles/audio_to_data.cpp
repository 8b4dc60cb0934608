/*
 * Converts a sound file into a data file: an 8-byte header made by ok_data_make_audio_header, then
 * the samples as little-endian 16-bit values. audioFileToData sniffs the source, and a format with
 * a segmented path may convert it; otherwise a SoundFileReader decodes it in one pass through
 * soundToData and writeDataFile. A path that gets far enough names a temporary beside the target,
 * and finishAudioConversion then puts it in place or removes it. Progress and cancellation are
 * checked between blocks, and a source that ends early is described in a SoundShortfall.
 */
#include "audio_data.hpp"

#include "audio_data_layout.hpp"
#include "io/open_file.hpp"
#include "decode_split.hpp"
#include "sound_format_table.hpp"
#include "sound_file_reader.hpp"
#include "target_file.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Writes the header, then the samples in blocks of whole frames; a failed write clears `written`,
// which ends the loop and makes the final result TargetNotWritable.
AudioOutcome writeDataFile(SoundFileReader& input, const std::string& path, ConversionProgress* progress,
                           SoundShortfall& shortfall)
{
    FileHandle output = openFile(path, "wb");
    if (!output)
        return AudioOutcome::TargetNotWritable;

    unsigned char header[kAudioHeaderBytes];
    ok_data_make_audio_header(input.sampleRate(), input.channelCount(), header);
    bool written = std::fwrite(header, 1, sizeof header, output.get()) == sizeof header;

    const std::uint64_t sampleCount = input.sampleCount();
    std::vector<std::int16_t> block(blockSamples(input.channelCount()));
    reportTotal(progress, sampleCount);
    // The loop stops after the first failed write, so no further reads are spent on a target that
    // cannot take them.
    for (std::uint64_t remaining = sampleCount; remaining > 0 && written;) {
        if (cancelRequested(progress))
            return AudioOutcome::Cancelled;
        const std::uint64_t count = std::min<std::uint64_t>(remaining, block.size());
        // Like SFML's sound buffer, a decoder that delivers fewer samples than it announced fails.
        const std::uint64_t got = input.read(block.data(), count);
        if (got != count) {
            const unsigned channels = input.channelCount();
            // Counts are in frames. With 2 channels, 1000 announced samples, 400 remaining and 100
            // read, this records 350 frames of 500.
            shortfall = {(sampleCount - remaining + got) / channels, sampleCount / channels, input.sampleRate()};
            return AudioOutcome::SourceCutShort;
        }
        // The data file holds little-endian samples whatever the host order, so the swap comes
        // before the write.
        swapUnlessLittleEndian(block.data(), count);
        written = std::fwrite(block.data(), kBytesPerSample, count, output.get()) == count;
        remaining -= count;
        reportDone(progress, sampleCount - remaining);
    }
    // Buffered data may reach the disk only when the stream is closed, so the result of fclose
    // decides success; release hands the stream over so it is closed here, with its result
    // checked.
    return written && std::fclose(output.release()) == 0 ? AudioOutcome::DataWritten : AudioOutcome::TargetNotWritable;
}

AudioOutcome soundToData(SoundFileReader& source, const std::string& target, std::string& temporary,
                         ConversionProgress* progress, SoundShortfall& shortfall)
{
    // A source whose format changes partway cannot be stored under the one header.
    if (source.formatChanges())
        return AudioOutcome::SourceNotAudio;
    // A missing end is reported with the frames that were announced and a total of 0; the channel
    // check keeps the division from being by zero.
    if (source.endMissing() && source.channelCount() > 0) {
        shortfall = {source.sampleCount() / source.channelCount(), 0, source.sampleRate()};
        return AudioOutcome::SourceCutShort;
    }
    // The format is checked before the target is touched, so a refused source leaves no temporary.
    if (!audioFormatIsAccepted(source.sampleCount(), source.sampleRate(), source.channelCount()))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;
    // `temporary` is set only here, so every earlier return leaves it empty and audioFileToData
    // returns without finishing.
    temporary = temporaryPathBeside(target);
    return writeDataFile(source, temporary, progress, shortfall);
}

}  // namespace

// hardware_concurrency may return 0, which the clamp turns into 1 segment; 16 cores give 8. The
// minimum of 262144 frames is about 5.9 seconds at 44100 Hz.
DecodeSplit defaultDecodeSplit()
{
    // Below some seconds of CD-rate sound, starting a decoder per segment costs more than it saves.
    constexpr std::uint64_t kMinSegmentFrames = 1 << 18;
    constexpr unsigned kMaxSegments = 8;
    const unsigned cores = std::thread::hardware_concurrency();
    return {std::clamp(cores, 1u, kMaxSegments), kMinSegmentFrames};
}

AudioOutcome audioFileToData(const std::string& source, const std::string& target, ConversionProgress* progress)
{
    return audioFileToData(source, target, progress, defaultDecodeSplit());
}

AudioOutcome audioFileToData(const std::string& source, const std::string& target, ConversionProgress* progress,
                             const DecodeSplit& split, WrittenFile* written, SoundShortfall* shortfall)
{
    // The opened handle is dropped at once; the open only proves the source is readable.
    if (!isRegularFile(source) || !openFile(source, "rb"))
        return AudioOutcome::SourceNotReadable;
    std::string temporary;
    AudioOutcome outcome;
    SoundShortfall cut;
    // `format` is null for a file the sniffer does not recognise; an empty `decoded` then, or a
    // format's empty answer, falls back to the single-pass reader.
    const SoundFormat* format = soundFormatOf(sniffSoundFile(source));
    std::optional<AudioOutcome> decoded;
    if (format && format->segmentedToData)
        decoded = format->segmentedToData(source, target, temporary, progress, split, cut);
    if (decoded) {
        outcome = *decoded;
    } else {
        // Closed before the rename, which some systems refuse over an open source.
        SoundFileReader input;
        if (!input.open(source))
            return AudioOutcome::SourceNotAudio;
        outcome = soundToData(input, target, temporary, progress, cut);
    }
    // The caller's shortfall is filled only for SourceCutShort, so on other outcomes it keeps what
    // it held.
    if (shortfall && outcome == AudioOutcome::SourceCutShort)
        *shortfall = cut;
    // An empty name means the conversion stopped before any temporary was named, so there is
    // nothing to move or remove.
    if (temporary.empty())
        return outcome;
    return finishAudioConversion(outcome, AudioOutcome::DataWritten, temporary, target, written);
}
