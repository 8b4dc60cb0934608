#include "opus_to_data.hpp"

#include "audio_data_layout.hpp"
#include "codecs/sound/opus_decoder.hpp"
#include "io/open_file.hpp"
#include "segmented_decode.hpp"
#include "target_file.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Opus is always decoded at 48 kHz; RFC 7845's pre-roll for a seek is 80 ms of it.
constexpr std::uint32_t kOpusRate = 48000;
constexpr std::uint64_t kPreRollFrames = kOpusRate * 320 / 1000;

// How far a sample after a cut may lie from what the decoder before the cut gives there, in steps:
// the rounding of a float that came out a hair apart.
constexpr int kCutTolerance = 1;

struct SegmentPlan {
    RecordingShape shape;
    std::uint64_t segmentFrames = 0;
    std::uint64_t segmentCount = 0;
};

std::uint64_t firstFrameOf(const SegmentPlan& plan, std::uint64_t index)
{
    return std::min(index * plan.segmentFrames, plan.shape.frameCount);
}

// One segment, with a decoder of its own: opusfile's seek keeps some of the decoder's state, so
// a decoder that went on from an earlier segment would give other samples. It seeks to the
// segment's pre-roll and, past the segment's end, decodes on as long again into tail, for the
// caller to hold against the next segment's first samples.
SegmentEnd decodeSegment(const std::string& source, std::FILE* output, const SegmentPlan& plan, std::uint64_t index,
                         std::vector<std::int16_t>& tail, SegmentShared& shared)
{
    const FileHandle input = openFile(source, "rb");
    OpusDecoder decoder;
    if (!input || !decoder.open(input.get()) || decoder.channelCount() != plan.shape.channelCount ||
        decoder.frameCount() != plan.shape.frameCount)
        return SegmentEnd::Failed;
    const std::uint32_t channels = plan.shape.channelCount;
    const std::uint64_t first = firstFrameOf(plan, index);
    const std::uint64_t end = firstFrameOf(plan, index + 1);
    const std::uint64_t start = first - std::min(first, kPreRollFrames);
    std::vector<std::int16_t> preRoll(static_cast<std::size_t>((first - start) * channels));
    if (!decoder.seek(start) || decoder.read(preRoll.data(), preRoll.size()) != preRoll.size() ||
        !seekFile(output, kAudioHeaderBytes + first * channels * kBytesPerSample))
        return SegmentEnd::Failed;
    const SegmentEnd copied = copySamples(decoder, output, (end - first) * channels, channels, shared, nullptr);
    if (copied != SegmentEnd::Done)
        return copied;
    tail.resize(static_cast<std::size_t>((std::min(end + kPreRollFrames, plan.shape.frameCount) - end) * channels));
    if (decoder.read(tail.data(), tail.size()) != tail.size() || decoder.sawIrregularity())
        return SegmentEnd::Failed;
    return SegmentEnd::Done;
}

// One worker: taking the next segment not taken until none is left, so which worker decodes a
// segment changes nothing in it.
SegmentEnd decodeTakenSegments(const std::string& source, const std::string& temporary, const SegmentPlan& plan,
                               std::atomic<std::uint64_t>& nextSegment, std::vector<std::vector<std::int16_t>>& tails,
                               SegmentShared& shared)
{
    FileHandle output = openFile(temporary, "r+b");
    if (!output)
        return SegmentEnd::Failed;
    for (std::uint64_t index; (index = nextSegment.fetch_add(1)) < plan.segmentCount;) {
        const SegmentEnd end =
            decodeSegment(source, output.get(), plan, index, tails[static_cast<std::size_t>(index)], shared);
        if (end != SegmentEnd::Done)
            return end;
    }
    return std::fclose(output.release()) == 0 ? SegmentEnd::Done : SegmentEnd::WriteFailed;
}

// Whether the samples the file holds from a segment's first frame on are, within the tolerance,
// the tail the segment before decoded there: where they are not, the decoder had not settled.
bool tailMatches(const std::string& temporary, std::uint64_t firstSample, const std::vector<std::int16_t>& tail)
{
    const FileHandle file = openFile(temporary, "rb");
    std::vector<std::int16_t> written(tail.size());
    if (!file || !seekFile(file.get(), kAudioHeaderBytes + firstSample * kBytesPerSample) ||
        !readExactly(file.get(), written.data(), written.size() * kBytesPerSample))
        return false;
    swapUnlessLittleEndian(written.data(), written.size());
    return std::equal(tail.begin(), tail.end(), written.begin(), [](std::int16_t a, std::int16_t b) {
        return std::abs(int{a} - int{b}) <= kCutTolerance;
    });
}

SegmentEnd decodeAllSegments(const std::string& source, const std::string& temporary, const SegmentPlan& plan,
                             unsigned workers, ConversionProgress* progress)
{
    SegmentShared shared;
    shared.progress = progress;
    reportDone(progress, 0);
    std::atomic<std::uint64_t> nextSegment{0};
    std::vector<SegmentEnd> ends(workers, SegmentEnd::Failed);
    std::vector<std::vector<std::int16_t>> tails(static_cast<std::size_t>(plan.segmentCount));
    const auto run = [&](unsigned worker) {
        ends[worker] = decodeTakenSegments(source, temporary, plan, nextSegment, tails, shared);
        if (ends[worker] != SegmentEnd::Done)
            shared.stop.store(true, std::memory_order_relaxed);
    };
    std::vector<std::thread> threads;
    for (unsigned worker = 1; worker < workers; ++worker)
        threads.emplace_back(run, worker);
    run(0);
    for (std::thread& thread : threads)
        thread.join();
    for (const SegmentEnd end : {SegmentEnd::Cancelled, SegmentEnd::WriteFailed, SegmentEnd::Failed, SegmentEnd::SourceShort})
        if (std::find(ends.begin(), ends.end(), end) != ends.end())
            return end;
    for (std::uint64_t index = 1; index < plan.segmentCount; ++index)
        if (!tailMatches(temporary, firstFrameOf(plan, index) * plan.shape.channelCount, tails[index - 1]))
            return SegmentEnd::Failed;
    return SegmentEnd::Done;
}

}  // namespace

std::uint64_t opusSegmentCount(std::uint64_t frameCount, std::uint64_t segmentFrames)
{
    segmentFrames = std::max<std::uint64_t>(segmentFrames, 1);
    return frameCount / segmentFrames + (frameCount % segmentFrames != 0 ? 1 : 0);
}

std::optional<AudioOutcome> opusFileToData(const std::string& source, const std::string& target,
                                           std::string& temporary, ConversionProgress* progress,
                                           const DecodeSplit& split, SoundShortfall&)
{
    const FileHandle file = openFile(source, "rb");
    OpusDecoder decoder;
    if (!file || !decoder.open(file.get()))
        return std::nullopt;
    SegmentPlan plan{{decoder.channelCount(), decoder.frameCount()}, std::max<std::uint64_t>(split.fixedSegmentFrames, 1), 0};
    plan.segmentCount = opusSegmentCount(plan.shape.frameCount, plan.segmentFrames);
    if (plan.segmentCount < 2 || plan.shape.frameCount > UINT64_MAX / kBytesPerSample / plan.shape.channelCount)
        return std::nullopt;
    const std::uint64_t sampleCount = plan.shape.frameCount * plan.shape.channelCount;
    if (!audioFormatIsAccepted(sampleCount, kOpusRate, plan.shape.channelCount))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;
    temporary = temporaryPathBeside(target);
    if (!writeDataHeader(temporary, kOpusRate, plan.shape.channelCount))
        return AudioOutcome::TargetNotWritable;
    reportTotal(progress, sampleCount);

    const auto workers = static_cast<unsigned>(std::clamp<std::uint64_t>(split.segments, 1, plan.segmentCount));
    const SegmentEnd end = decodeAllSegments(source, temporary, plan, workers, progress);
    if (end == SegmentEnd::Done || end == SegmentEnd::Cancelled || end == SegmentEnd::WriteFailed)
        return outcomeOf(end);
    // A fault in the stream, or a decoder that had not settled at a cut: the sound reader decodes
    // the file from the start.
    removeTemporary(temporary);
    temporary.clear();
    return std::nullopt;
}
