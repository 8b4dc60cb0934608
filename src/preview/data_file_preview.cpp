/*
 * Previews the program's own data files in either reading. As image data it reads the header and
 * samples a thumbnail, and as audio data it reads the header and samples a waveform envelope.
 * Neither reads every byte of a large file: thumbnail rows are read whole or in short stretches,
 * and each waveform column reads one stretch of frames. Each reader also checks whether the same
 * header makes sense in the other reading and records that in facts.other. Both report progress
 * and clear facts.complete when cancelled.
 */
#include "preview_readers.hpp"

#include "codecs/little_endian.hpp"
#include "io/open_file.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/image_data_layout.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Sound files keep rates between these.
constexpr std::uint32_t kLowestSoundRate = 4000;
constexpr std::uint32_t kHighestSoundRate = 768000;

// A row this long is read whole; a longer one is sampled in stretches, one per box column.
constexpr std::uint64_t kWholeRowBytes = 256 * 1024;
constexpr std::uint32_t kStretchPixels = 64;
// Frames read for each waveform column: the envelope of a stretch, not of the whole column.
constexpr std::uint64_t kStretchFrames = 4096;

// Reads bytes at offset of a file of fileBytes; what lies beyond the end reads as zeros, as in
// Data to Image. False on a read error.
bool readAt(std::FILE* file, std::uint64_t fileBytes, std::uint64_t offset, std::uint64_t bytes, unsigned char* out)
{
    std::uint64_t got = 0;
    // A read that reaches past the end is cut short and the rest is zeroed. With fileBytes 100,
    // offset 90 and bytes 20, ten bytes are read and ten are zeroed. An offset at or past the end
    // reads nothing and zeroes everything.
    if (offset < fileBytes) {
        const std::uint64_t wanted = std::min(bytes, fileBytes - offset);
        if (!seekFile(file, offset) || !readExactly(file, out, static_cast<std::size_t>(wanted)))
            return false;
        got = wanted;
    }
    std::memset(out + got, 0, static_cast<std::size_t>(bytes - got));
    return true;
}

// The frames a file of fileBytes holds at channelCount, counted by the data-file library's fit
// from the length alone.
std::uint64_t audioFrames(std::uint64_t fileBytes, std::uint32_t channelCount)
{
    ok_data_audio audio{};
    audio.channel_count = channelCount;
    ok_data_audio_fit_length(&audio, fileBytes);
    return audio.frame_count;
}

Thumbnail sampledThumbnail(std::FILE* file, std::uint64_t fileBytes, std::uint32_t width, std::uint32_t height,
                           ConversionProgress* progress, bool& complete)
{
    BoxFilter filter(width, height);
    const std::uint64_t rowBytes = std::uint64_t{width} * 4;
    // Rows up to 256 KiB, that is widths up to 65536 pixels, are read whole. Wider rows are
    // sampled with one stretch of up to 64 pixels per box column.
    const bool wholeRows = rowBytes <= kWholeRowBytes;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(wholeRows ? rowBytes : kStretchPixels * 4));
    reportTotal(progress, filter.boxRows());
    for (std::uint32_t boxRow = 0; boxRow < filter.boxRows(); ++boxRow) {
        if (cancelRequested(progress)) {
            complete = false;
            break;
        }
        const std::uint32_t y = filter.firstRowOf(boxRow);
        const std::uint64_t rowStart = kImageHeaderBytes + y * rowBytes;
        if (wholeRows) {
            if (!readAt(file, fileBytes, rowStart, rowBytes, pixels.data()))
                break;
            filter.add(y, 0, width, pixels.data());
        } else {
            for (std::uint32_t column = 0; column < filter.boxColumns(); ++column) {
                // Each stretch starts at column × width / boxColumns, rounded up: a width of
                // 1000000 with 200 box columns puts column 1's stretch at x 5000.
                const auto x = static_cast<std::uint32_t>(
                    (std::uint64_t{column} * width + filter.boxColumns() - 1) / filter.boxColumns());
                const std::uint32_t count = std::min(kStretchPixels, width - x);
                if (!readAt(file, fileBytes, rowStart + std::uint64_t{x} * 4, count * 4ull, pixels.data()))
                    break;
                filter.add(y, x, count, pixels.data());
            }
        }
        reportDone(progress, boxRow + 1);
    }
    return filter.finish();
}

Waveform sampledWaveform(std::FILE* file, std::uint64_t frames, std::uint32_t channelCount,
                         ConversionProgress* progress, bool& complete)
{
    WaveformBuilder envelope(frames, channelCount);
    // A stretch is at most 4096 frames and no longer than one column's share plus one: 100000
    // frames over 200 columns gives 501.
    const std::uint64_t stretch = std::min(kStretchFrames, frames / std::max(1u, envelope.columnCount()) + 1);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stretch * channelCount * 2));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(stretch * channelCount));
    reportTotal(progress, envelope.columnCount());
    for (unsigned column = 0; column < envelope.columnCount(); ++column) {
        if (cancelRequested(progress)) {
            complete = false;
            break;
        }
        const std::uint64_t first = envelope.firstFrameOf(column);
        const std::uint64_t count = std::min(stretch, frames - first) * channelCount;
        if (!seekFile(file, kImageHeaderBytes + first * channelCount * 2) ||
            !readExactly(file, bytes.data(), static_cast<std::size_t>(count * 2)))
            break;
        for (std::uint64_t i = 0; i < count; ++i)
            samples[i] = ok_data_sample_from_le(&bytes[i * 2]);
        envelope.addAt(first, samples.data(), count);
        reportDone(progress, column + 1);
    }
    return envelope.waveform();
}

}  // namespace

bool looksLikeAudioHeader(std::uint32_t sampleRate, std::uint32_t channelCount, std::uint64_t fileBytes)
{
    // A header reads as sound only with a rate from 4000 to 768000 and a length that audio data
    // accepts for its channel count.
    return sampleRate >= kLowestSoundRate && sampleRate <= kHighestSoundRate &&
           audioFormatIsAccepted(audioFrames(fileBytes, channelCount) * channelCount, sampleRate, channelCount);
}

PreviewFacts previewImageData(const std::string& path, std::uint64_t fileBytes, ConversionProgress* progress)
{
    // A file shorter than the header has neither reading to offer.
    if (fileBytes < kImageHeaderBytes)
        return nothing(kShorterThanHeader);
    const FileHandle file = openFile(path, "rb");
    ok_data_image image{};
    const ok_data_result read = file ? ok_data_read_image_file(file.get(), fileBytes, &image) : OK_DATA_NO_INPUT;
    if (read == OK_DATA_NO_INPUT || read == OK_DATA_READ_FAILED)
        return nothing(kNotReadable);
    PreviewFacts facts;
    facts.kind = PreviewKind::ImageData;
    facts.format = "image data";
    facts.width = image.width;
    facts.height = image.height;

    if (read == OK_DATA_ZERO_SIZE)
        facts.problem = "width or height 0: Data to Image writes no image";
    else if (read == OK_DATA_TOO_LARGE)
        facts.problem = "width x height x 4 is beyond 32 bits: Data to Image refuses it";
    else if (image.length == OK_DATA_SHORT) {
        facts.length = DataLength::Short;
        // Missing bytes round up to whole pixels: 400 expected and 390 present leave 10 bytes, and
        // (10 + 3) / 4 gives 3 pixels.
        facts.missingPixels = (image.pixel_bytes - image.present_bytes + 3) / 4;
    } else if (image.length == OK_DATA_LONG) {
        facts.length = DataLength::Long;
        facts.extraBytes = image.extra_bytes;
    }
    // When the image reading is refused or its length is off, width and height are tried as rate
    // and channel count. A header of 44100 by 2 would offer a stereo sound of as many frames as
    // the length holds.
    if ((!facts.problem.empty() || facts.length != DataLength::Whole) &&
        looksLikeAudioHeader(facts.width, facts.height, fileBytes))
        facts.other = OtherReading{true, facts.width, facts.height, audioFrames(fileBytes, facts.height)};
    // A thumbnail is sampled for any header Data to Image takes, even when pixels are short or
    // extra; missing pixels read as zeros through readAt.
    if (facts.problem.empty())
        facts.thumbnail = sampledThumbnail(file.get(), fileBytes, facts.width, facts.height, progress, facts.complete);
    return facts;
}

PreviewFacts previewAudioData(const std::string& path, std::uint64_t fileBytes, ConversionProgress* progress)
{
    if (fileBytes < kImageHeaderBytes)
        return nothing(kShorterThanHeader);
    const FileHandle file = openFile(path, "rb");
    ok_data_audio audio{};
    const ok_data_result read = file ? ok_data_read_audio_file(file.get(), fileBytes, &audio) : OK_DATA_NO_INPUT;
    if (read == OK_DATA_NO_INPUT || read == OK_DATA_READ_FAILED)
        return nothing(kNotReadable);
    PreviewFacts facts;
    facts.kind = PreviewKind::AudioData;
    facts.format = "audio data";
    facts.sampleRate = audio.sample_rate;
    facts.channelCount = audio.channel_count;
    facts.frames = audio.frame_count;

    const bool accepted = audioFormatIsAccepted(facts.frames * facts.channelCount, facts.sampleRate, facts.channelCount);
    // The first text is chosen when rate and channels are set but the length holds no whole frame;
    // any other refusal gets the second.
    if (!accepted)
        facts.problem = facts.frames == 0 && facts.channelCount != 0 && facts.sampleRate != 0
                            ? "no whole frame of samples: Data to Audio writes no sound"
                            : "no sound has this rate and channel count: Data to Audio refuses it";
    const std::uint64_t pixels = std::uint64_t{facts.sampleRate} * facts.channelCount;
    // The header, read as width × height, fits the file exactly. Rate 100 with 50 channels makes
    // 5000 pixels, so a file of the header plus 20000 bytes qualifies.
    const bool imageLength = pixels > 0 && pixels <= kMaxImagePixelCount && fileBytes == kImageHeaderBytes + pixels * 4;
    // The image reading is offered only when the header does not also look like sound, so 100,
    // being below the lowest sound rate, gets it.
    if (imageLength && !looksLikeAudioHeader(facts.sampleRate, facts.channelCount, fileBytes))
        facts.other = OtherReading{false, facts.sampleRate, facts.channelCount, 0};
    if (accepted)
        facts.waveform = sampledWaveform(file.get(), facts.frames, facts.channelCount, progress, facts.complete);
    return facts;
}
