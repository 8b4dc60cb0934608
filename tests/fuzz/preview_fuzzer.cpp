// The preview on any bytes, read as each panel and mode reads its source: what it reports fits
// the bytes, and where it offers to play, the blocks playback reads are the data file's samples.

#include "data_file_oracle.hpp"
#include "fuzz_check.hpp"

#include "playback/playback_blocks.hpp"
#include "preview/preview_facts.hpp"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Frames per playback block, each frame holding every channel.
constexpr std::uint64_t kBlockFrames = 512;

// A thumbnail, when there is one, must be nonempty, fit within kThumbnailSide on each side and
// hold 4 bytes per pixel, so 3 × 2 needs 24.
void checkThumbnail(const PreviewFacts& facts)
{
    if (!facts.thumbnail)
        return;
    const Thumbnail& thumbnail = *facts.thumbnail;
    if (thumbnail.width == 0 || thumbnail.height == 0 || thumbnail.width > kThumbnailSide ||
        thumbnail.height > kThumbnailSide || thumbnail.rgba.size() != std::size_t{thumbnail.width} * thumbnail.height * 4)
        fuzzFailure("a thumbnail of another size than it says, or beyond its box");
}

void checkAudioData(const PreviewFacts& facts, const Bytes& input)
{
    if (facts.sampleRate != headerField(input, 0) || facts.channelCount != headerField(input, 4))
        fuzzFailure("the audio data preview reads another header");
    // With 0 channels the frame count is 0 instead of a division by zero.
    const std::uint64_t frames = facts.channelCount ? wholeFrameSamples(input) / facts.channelCount : 0;
    if (facts.frames != frames)
        fuzzFailure("the audio data preview counts other frames");
}

// The first block, one from the middle and the last, as playback reads them.
void checkPlaybackBlocks(const PreviewFacts& facts, const std::string& path, const Bytes& input)
{
    // Only a sound or audio data preview that has frames and no problem gets played.
    if ((facts.kind != PreviewKind::Sound && facts.kind != PreviewKind::AudioData) || !facts.problem.empty() ||
        facts.frames == 0)
        return;
    const PlaybackKind kind = facts.kind == PreviewKind::Sound ? PlaybackKind::SoundFile : PlaybackKind::AudioData;
    const PlaybackSource source{path, kind, facts.sampleRate, facts.channelCount, facts.frames};
    // One block holds 512 frames of every channel.
    std::vector<std::int16_t> block(static_cast<std::size_t>(kBlockFrames * facts.channelCount));
    // Only a data file has samples known from its bytes; for a sound file just the frame count of
    // each block is checked.
    const Samples samples = kind == PlaybackKind::AudioData
                                ? samplesAfterHeader(input, static_cast<std::size_t>(wholeFrameSamples(input)))
                                : Samples();
    // The start of the final block: 1300 frames give 788, and fewer than 512 give 0.
    const std::uint64_t last = facts.frames - std::min(facts.frames, kBlockFrames);
    for (const std::uint64_t first : {std::uint64_t{0}, facts.frames / 2, last}) {
        const std::uint64_t got = readPlaybackBlock(source, first, kBlockFrames, block.data());
        // No block may hold more than was asked for or run past the last frame.
        if (got > kBlockFrames || got > facts.frames - first)
            fuzzFailure("a playback block holds more frames than it may");
        if (kind == PlaybackKind::SoundFile)
            continue;
        // A data file always fills the block up to its end: from frame 650 of 1300 that is 512.
        if (got != std::min(kBlockFrames, facts.frames - first))
            fuzzFailure("a playback block of a data file is short");
        // Samples interleave channels, so frame first starts at sample first × channels.
        const auto start = samples.begin() + static_cast<std::ptrdiff_t>(first * facts.channelCount);
        if (!std::equal(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got * facts.channelCount), start))
            fuzzFailure("a playback block holds other samples than the data file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One folder for the whole run, under the temporary folder fuzz.sh gives.
    static const ScratchFolder folder;
    const Bytes input(data, data + size);
    const std::string path = folder.path("input.dat");
    writeBytes(path, input);
    // The same bytes are read in each mode: as any media file, as image data and as audio data.
    for (const PreviewMode mode : {PreviewMode::MediaFile, PreviewMode::ImageData, PreviewMode::AudioData}) {
        const PreviewFacts facts = previewFile({path, mode});
        // No cancel is given, so every preview must finish.
        if (!facts.complete)
            fuzzFailure("a preview nobody cancelled is incomplete");
        if (facts.waveform.columns.size() > kWaveformColumns)
            fuzzFailure("a waveform wider than its columns");
        checkThumbnail(facts);
        // A data file here is one with a whole header that the preview recognised as something.
        const bool dataFile = size >= 8 && facts.kind != PreviewKind::Nothing;
        if (mode == PreviewMode::ImageData && dataFile &&
            (facts.kind != PreviewKind::ImageData || facts.width != headerField(input, 0) ||
             facts.height != headerField(input, 4)))
            fuzzFailure("the image data preview reads another header");
        if (mode == PreviewMode::AudioData && dataFile) {
            if (facts.kind != PreviewKind::AudioData)
                fuzzFailure("the audio data preview shows another kind");
            checkAudioData(facts, input);
        }
        // In the data modes, fewer than 8 bytes must give no preview at all.
        if (mode != PreviewMode::MediaFile && size < 8 && facts.kind != PreviewKind::Nothing)
            fuzzFailure("a data file shorter than its header previewed as data");
        checkPlaybackBlocks(facts, path, input);
    }
    return 0;
}
