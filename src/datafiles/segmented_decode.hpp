#pragma once
// Decoding a recording into the data file with one decoder, or in segments with one decoder per
// segment. A Decoder has open(FILE*), seek(frame), read(samples, maxCount) and sawIrregularity().

#include "audio_data.hpp"
#include "audio_data_layout.hpp"
#include "codecs/open_file.hpp"
#include "codecs/sound/md5.hpp"
#include "decode_split.hpp"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

struct RecordingShape {
    std::uint32_t channelCount = 0;
    std::uint64_t frameCount = 0;
};

// What a segment, or the whole sequential decode, ended with.
enum class SegmentEnd { Done, Cancelled, Failed, SourceShort, WriteFailed };

struct SegmentShared {
    ConversionProgress* progress = nullptr;
    std::atomic<std::uint64_t> samplesDone{0};
    std::atomic<bool> stop{false};
};

// Writes count samples from the decoder's position to out, block by block; md5, when given, hashes
// them as they are written.
template <typename Decoder>
SegmentEnd copySamples(Decoder& decoder, std::FILE* out, std::uint64_t count, std::uint32_t channelCount,
                       SegmentShared& shared, Md5* md5)
{
    std::vector<std::int16_t> block(blockSamples(channelCount));
    for (std::uint64_t remaining = count; remaining > 0;) {
        if (cancelRequested(shared.progress))
            return SegmentEnd::Cancelled;
        if (shared.stop.load(std::memory_order_relaxed))
            return SegmentEnd::Failed;
        const std::uint64_t take = std::min<std::uint64_t>(remaining, block.size());
        if (decoder.read(block.data(), take) != take)
            return SegmentEnd::SourceShort;
        swapUnlessLittleEndian(block.data(), take);
        if (md5)
            md5->add(block.data(), static_cast<std::size_t>(take * kBytesPerSample));
        if (std::fwrite(block.data(), kBytesPerSample, take, out) != take)
            return SegmentEnd::WriteFailed;
        remaining -= take;
        reportDone(shared.progress, shared.samplesDone.fetch_add(take, std::memory_order_relaxed) + take);
    }
    return SegmentEnd::Done;
}

// One segment: its own file handles and decoder, seeking to its first frame.
template <typename Decoder>
SegmentEnd decodeSegment(const std::string& source, const std::string& temporary, const RecordingShape& shape,
                         std::uint64_t firstFrame, std::uint64_t frames, SegmentShared& shared)
{
    const FileHandle input = openFile(source, "rb");
    FileHandle output = openFile(temporary, "r+b");
    if (!input || !output)
        return SegmentEnd::Failed;
    Decoder decoder;
    if (!decoder.open(input.get()) || (firstFrame > 0 && !decoder.seek(firstFrame)))
        return SegmentEnd::Failed;
    if (!seekFile(output.get(), kAudioHeaderBytes + firstFrame * shape.channelCount * kBytesPerSample))
        return SegmentEnd::Failed;
    const SegmentEnd end = copySamples(decoder, output.get(), frames * shape.channelCount, shape.channelCount, shared, nullptr);
    if (end != SegmentEnd::Done)
        return end;
    if (decoder.sawIrregularity() || std::fclose(output.release()) != 0)
        return SegmentEnd::Failed;
    return SegmentEnd::Done;
}

// Every segment at once, on threads of their own but the first, which runs on the caller's.
// Failed as soon as any segment fails; the others stop within a block.
template <typename Decoder>
SegmentEnd decodeSegments(const std::string& source, const std::string& temporary, const RecordingShape& shape,
                          unsigned segments, SegmentShared& shared)
{
    std::vector<SegmentEnd> ends(segments, SegmentEnd::Failed);
    const auto run = [&](unsigned index) {
        const std::uint64_t first = shape.frameCount * index / segments;
        const std::uint64_t next = shape.frameCount * (index + 1) / segments;
        ends[index] = decodeSegment<Decoder>(source, temporary, shape, first, next - first, shared);
        if (ends[index] != SegmentEnd::Done)
            shared.stop.store(true, std::memory_order_relaxed);
    };
    std::vector<std::thread> threads;
    for (unsigned index = 1; index < segments; ++index)
        threads.emplace_back(run, index);
    run(0);
    for (std::thread& thread : threads)
        thread.join();
    if (std::find(ends.begin(), ends.end(), SegmentEnd::Cancelled) != ends.end())
        return SegmentEnd::Cancelled;
    return std::all_of(ends.begin(), ends.end(), [](SegmentEnd end) { return end == SegmentEnd::Done; })
               ? SegmentEnd::Done
               : SegmentEnd::Failed;
}

inline unsigned segmentsFor(const RecordingShape& shape, const DecodeSplit& split)
{
    const std::uint64_t bySize = shape.frameCount / std::max<std::uint64_t>(split.minSegmentFrames, 1);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(bySize, 1, std::max(split.segments, 1u)));
}
