/*
 * Encodes a long data file as FLAC in several segments at once, then joins them into one stream.
 * writeFlacInSegments splits the frames at FLAC block boundaries and runs encodeSegment for each
 * segment, the first on the calling thread and the rest on their own threads, each writing its own
 * file; the first writes to the temporary itself. Segments share a SegmentShared: the progress, a
 * running sample count and a stop flag that a failing segment raises so the others give up. Once
 * all finish, the MD5 of every sample is taken, the other parts are appended to the first, and its
 * STREAMINFO is rewritten for the whole stream.
 */
#include "data_to_flac.hpp"

#include "audio_data_layout.hpp"
#include "io/open_file.hpp"
#include "codecs/sound/flac_encode_libflac.hpp"
#include "codecs/sound/flac_frames.hpp"
#include "codecs/sound/md5.hpp"
#include "segmented_decode.hpp"
#include "target_file.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// A result starts as Failed, with sizes that leave any min or max taken over them unchanged; only
// encodeSegment's Done branch replaces them with real frame sizes.
struct SegmentResult {
    SegmentEnd end = SegmentEnd::Failed;
    std::uint32_t minFrameBytes = UINT32_MAX;
    std::uint32_t maxFrameBytes = 0;
};

// Seeks past the header to the segment's first sample: firstFrame 4096 with 2 channels starts at
// byte 8 + 4096 × 2 × 2 = 16392.
SegmentResult encodeSegment(const DataRecording& recording, const std::string& output, std::uint64_t firstFrame,
                            std::uint64_t frames, SegmentShared& shared)
{
    SegmentResult result;
    const FileHandle input = openFile(recording.path, "rb");
    FileHandle file = openFile(output, "wb");
    const std::uint32_t channels = recording.channelCount;
    if (!input || !file || !seekFile(input.get(), kAudioHeaderBytes + firstFrame * channels * kBytesPerSample))
        return result;
    FlacEncoder encoder;
    // The segment's starting block number, exact because segment starts are multiples of
    // kFlacBlockFrames; the flag is true only for the first segment.
    const FlacSegment segment{firstFrame / kFlacBlockFrames, firstFrame == 0};
    if (!encoder.startSegment(file.get(), recording.sampleRate, channels, segment))
        return result;
    std::vector<std::int16_t> block(blockSamples(channels));
    for (std::uint64_t remaining = frames * channels; remaining > 0;) {
        // Cancellation is checked before the stop flag so that a segment stopped by request
        // reports Cancelled, not Failed.
        if (cancelRequested(shared.progress)) {
            result.end = SegmentEnd::Cancelled;
            return result;
        }
        // Another segment failed; this one gives up and stays Failed.
        if (shared.stop.load(std::memory_order_relaxed))
            return result;
        const std::uint64_t take = std::min<std::uint64_t>(remaining, block.size());
        if (!readExactly(input.get(), block.data(), static_cast<std::size_t>(take * kBytesPerSample))) {
            result.end = SegmentEnd::SourceShort;
            return result;
        }
        swapUnlessLittleEndian(block.data(), take);
        if (!encoder.write(block.data(), take)) {
            result.end = SegmentEnd::WriteFailed;
            return result;
        }
        remaining -= take;
        // fetch_add returns the total before this block, so adding `take` reports the count across
        // all segments including it.
        reportDone(shared.progress, shared.samplesDone.fetch_add(take, std::memory_order_relaxed) + take);
    }
    if (!encoder.finish() || std::fclose(file.release()) != 0) {
        result.end = SegmentEnd::WriteFailed;
        return result;
    }
    result = {SegmentEnd::Done, encoder.minFrameBytes(), encoder.maxFrameBytes()};
    return result;
}

// The MD5 of every sample, which FLAC hashes as the data file holds them: little-endian, interleaved.
bool hashSamples(const DataRecording& recording, std::array<unsigned char, 16>& digest)
{
    // Reads the file's bytes unswapped: they already are little-endian, as the hash needs them.
    const FileHandle input = openFile(recording.path, "rb");
    if (!input || !seekFile(input.get(), kAudioHeaderBytes))
        return false;
    Md5 md5;
    std::vector<unsigned char> block(kBlockSamples * kBytesPerSample);
    // Counts bytes, not samples, so the whole recording is hashed in blocks of at most
    // kBlockSamples samples.
    for (std::uint64_t remaining = recording.frameCount * recording.channelCount * kBytesPerSample; remaining > 0;) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
        if (!readExactly(input.get(), block.data(), take))
            return false;
        md5.add(block.data(), take);
        remaining -= take;
    }
    digest = md5.finish();
    return true;
}

// Copies in 1 MiB blocks; a short read ends the copy, and ferror tells the end of the file from a
// failed read.
bool appendFile(std::FILE* to, const std::string& from)
{
    const FileHandle input = openFile(from, "rb");
    if (!input)
        return false;
    std::vector<unsigned char> block(1 << 20);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), input.get());
        if (got > 0 && std::fwrite(block.data(), 1, got, to) != got)
            return false;
        if (got < block.size())
            return !std::ferror(input.get());
    }
}

// The first segment's file takes the others' frames and the whole stream's STREAMINFO.
bool join(const std::string& temporary, const std::vector<std::string>& parts, const std::vector<SegmentResult>& results,
          std::uint64_t frameCount, const std::array<unsigned char, 16>& md5)
{
    // Opened for update so the first segment's frames are kept; the stream start is read before
    // seeking to the end to append.
    FileHandle file = openFile(temporary, "r+b");
    unsigned char start[kFlacStreamStartBytes];
    if (!file || !readExactly(file.get(), start, sizeof start) || std::fseek(file.get(), 0, SEEK_END) != 0)
        return false;
    // Part 0 is this file itself, so appending starts with part 1, in segment order.
    for (std::size_t index = 1; index < parts.size(); ++index)
        if (!appendFile(file.get(), parts[index]))
            return false;
    std::uint32_t minFrameBytes = UINT32_MAX;
    std::uint32_t maxFrameBytes = 0;
    // The stream's frame size bounds are the extremes over all segments.
    for (const SegmentResult& result : results) {
        minFrameBytes = std::min(minFrameBytes, result.minFrameBytes);
        maxFrameBytes = std::max(maxFrameBytes, result.maxFrameBytes);
    }
    // The stream start is patched in memory and written back over its old bytes at offset 0.
    setFlacStreamInfo(start, minFrameBytes, maxFrameBytes, frameCount, md5);
    return seekFile(file.get(), 0) && std::fwrite(start, 1, sizeof start, file.get()) == sizeof start &&
           std::fclose(file.release()) == 0;
}

}  // namespace

// A recording shorter than one minimum segment gives 0, which the clamp turns into 1; a segment
// count of 0 is treated as 1. With 1,000,000 frames, a minimum of 262144 frames (when
// kFlacBlockFrames is no larger) and 8 allowed, the result is 3.
unsigned flacSegmentsFor(std::uint64_t frameCount, unsigned segments, std::uint64_t minSegmentFrames)
{
    // Segments start on block boundaries, so that every frame but the very last is whole.
    const std::uint64_t minFrames = std::max<std::uint64_t>(minSegmentFrames, kFlacBlockFrames);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(frameCount / minFrames, 1, std::max(segments, 1u)));
}

AudioOutcome writeFlacInSegments(const DataRecording& recording, const std::string& temporary,
                                 const std::string& target, unsigned segments, ConversionProgress* progress)
{
    // Rounds up, so a partial final block still counts as a block.
    const std::uint64_t blocks = (recording.frameCount + kFlacBlockFrames - 1) / kFlacBlockFrames;
    // With 10 blocks and 3 segments, segments start at blocks 0, 3 and 6, and index 3 gives 10
    // blocks, which the min cuts to frameCount; so only the last segment can end in a partial
    // block.
    const auto firstFrameOf = [&](unsigned index) {
        return std::min(recording.frameCount, blocks * index / segments * kFlacBlockFrames);
    };
    // The first part is the temporary itself, which later becomes the joined file; each other part
    // gets its own temporary beside the target.
    std::vector<std::string> parts{temporary};
    for (unsigned index = 1; index < segments; ++index)
        parts.push_back(temporaryPathBeside(target));
    SegmentShared shared;
    shared.progress = progress;
    reportTotal(progress, recording.frameCount * recording.channelCount);
    std::vector<SegmentResult> results(segments);
    std::array<unsigned char, 16> md5{};
    bool hashed = false;
    // Each call writes only its own slot of `results`, so the threads share no result.
    const auto run = [&](unsigned index) {
        const std::uint64_t first = firstFrameOf(index);
        results[index] = encodeSegment(recording, parts[index], first, firstFrameOf(index + 1) - first, shared);
        if (results[index].end != SegmentEnd::Done)
            shared.stop.store(true, std::memory_order_relaxed);
    };
    std::vector<std::thread> threads;
    for (unsigned index = 1; index < segments; ++index)
        threads.emplace_back(run, index);
    // The calling thread encodes the first segment instead of waiting idle.
    run(0);
    // While the other segments may still be encoding.
    if (results[0].end == SegmentEnd::Done)
        hashed = hashSamples(recording, md5);
    // Every thread is joined before any result is read.
    for (std::thread& thread : threads)
        thread.join();

    const auto failed = std::find_if(results.begin(), results.end(),
                                     [](const SegmentResult& result) { return result.end != SegmentEnd::Done; });
    // Cancellation takes precedence over any other failure in the outcome.
    const bool cancelled = std::any_of(results.begin(), results.end(),
                                       [](const SegmentResult& result) { return result.end == SegmentEnd::Cancelled; });
    // Joining happens only when every segment finished and the hash succeeded.
    const bool joined = failed == results.end() && hashed && join(temporary, parts, results, recording.frameCount, md5);
    for (std::size_t index = 1; index < parts.size(); ++index)
        removeTemporary(parts[index]);
    if (cancelled)
        return AudioOutcome::Cancelled;
    // Decided by the first segment, in index order, that did not finish.
    if (failed != results.end() && failed->end == SegmentEnd::SourceShort)
        return AudioOutcome::SourceNotReadable;
    return joined ? AudioOutcome::SoundWritten : AudioOutcome::TargetNotWritable;
}
