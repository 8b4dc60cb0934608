#pragma once
// Decoding a recording into the data file with one decoder, or in segments with one decoder per
// segment. A Decoder has open(FILE*), seek(frame), read(samples, maxCount) and sawIrregularity().

#include "audio_data.hpp"
#include "audio_data_layout.hpp"
#include "io/open_file.hpp"
#include "codecs/sound/md5.hpp"
#include "decode_split.hpp"

#include "orvantis_kelmrane/data_file.h"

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
        const std::uint64_t got = decoder.read(block.data(), take);
        if (got != take) {
            shared.samplesDone.fetch_add(got, std::memory_order_relaxed);
            return SegmentEnd::SourceShort;
        }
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

// One segment: its own file handles and decoder, seeking to its first frame, or preRoll frames
// before it: those go to head instead of the file, for the caller to hold against what the
// segment before wrote there.
template <typename Decoder>
SegmentEnd decodeSegment(const std::string& source, const std::string& temporary, const RecordingShape& shape,
                         std::uint64_t firstFrame, std::uint64_t frames, std::uint64_t preRoll,
                         std::vector<std::int16_t>& head, SegmentShared& shared)
{
    const FileHandle input = openFile(source, "rb");
    FileHandle output = openFile(temporary, "r+b");
    if (!input || !output)
        return SegmentEnd::Failed;
    Decoder decoder;
    const std::uint64_t start = firstFrame - std::min(firstFrame, preRoll);
    if (!decoder.open(input.get()) || (firstFrame > 0 && !decoder.seek(start)))
        return SegmentEnd::Failed;
    head.resize(static_cast<std::size_t>((firstFrame - start) * shape.channelCount));
    if (decoder.read(head.data(), head.size()) != head.size())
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

// Whether the samples the file holds just before a segment's first frame are its head.
inline bool headMatches(const std::string& temporary, std::uint64_t firstSample, const std::vector<std::int16_t>& head)
{
    if (head.empty())
        return true;
    const FileHandle file = openFile(temporary, "rb");
    std::vector<std::int16_t> written(head.size());
    if (!file || !seekFile(file.get(), kAudioHeaderBytes + (firstSample - head.size()) * kBytesPerSample) ||
        !readExactly(file.get(), written.data(), written.size() * kBytesPerSample))
        return false;
    swapUnlessLittleEndian(written.data(), written.size());
    return written == head;
}

// Every segment at once, on threads of their own but the first, which runs on the caller's.
// Failed as soon as any segment fails (the others stop within a block), or when a segment's
// pre-rolled head differs from what the segment before it wrote.
template <typename Decoder>
SegmentEnd decodeSegments(const std::string& source, const std::string& temporary, const RecordingShape& shape,
                          unsigned segments, std::uint64_t preRoll, SegmentShared& shared)
{
    std::vector<SegmentEnd> ends(segments, SegmentEnd::Failed);
    std::vector<std::vector<std::int16_t>> heads(segments);
    const auto firstFrameOf = [&](unsigned index) { return shape.frameCount * index / segments; };
    const auto run = [&](unsigned index) {
        const std::uint64_t first = firstFrameOf(index);
        ends[index] = decodeSegment<Decoder>(source, temporary, shape, first, firstFrameOf(index + 1) - first,
                                             preRoll, heads[index], shared);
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
    if (!std::all_of(ends.begin(), ends.end(), [](SegmentEnd end) { return end == SegmentEnd::Done; }))
        return SegmentEnd::Failed;
    for (unsigned index = 1; index < segments; ++index)
        if (!headMatches(temporary, firstFrameOf(index) * shape.channelCount, heads[index]))
            return SegmentEnd::Failed;
    return SegmentEnd::Done;
}

// The data file's header, alone: a new file, or one whose earlier content goes.
inline bool writeDataHeader(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount)
{
    FileHandle file = openFile(path, "wb");
    unsigned char header[kAudioHeaderBytes];
    ok_data_make_audio_header(sampleRate, channelCount, header);
    return file && std::fwrite(header, 1, sizeof header, file.get()) == sizeof header &&
           std::fclose(file.release()) == 0;
}

inline AudioOutcome outcomeOf(SegmentEnd end)
{
    switch (end) {
    case SegmentEnd::Done:
        return AudioOutcome::DataWritten;
    case SegmentEnd::Cancelled:
        return AudioOutcome::Cancelled;
    case SegmentEnd::WriteFailed:
        return AudioOutcome::TargetNotWritable;
    case SegmentEnd::SourceShort:
        return AudioOutcome::SourceCutShort;
    default:
        return AudioOutcome::SourceNotAudio;
    }
}

// The shortfall of a sequential decode that ended short of the recording's frames.
inline SoundShortfall shortfallOf(std::uint64_t samplesRead, const RecordingShape& shape, std::uint32_t sampleRate)
{
    return {samplesRead / shape.channelCount, shape.frameCount, sampleRate};
}

// One decoder from the first frame to the end, over whatever the file held; md5 as copySamples.
// samplesRead, when given, gets the samples the decoder delivered, those of a short last block too.
template <typename Decoder>
SegmentEnd decodeSequentially(Decoder& decoder, const std::string& temporary, const RecordingShape& shape,
                              ConversionProgress* progress, Md5* md5, std::uint64_t* samplesRead = nullptr)
{
    FileHandle output = openFile(temporary, "r+b");
    if (!output || !seekFile(output.get(), kAudioHeaderBytes))
        return SegmentEnd::WriteFailed;
    SegmentShared shared;
    shared.progress = progress;
    reportDone(progress, 0);
    const SegmentEnd end =
        copySamples(decoder, output.get(), shape.frameCount * shape.channelCount, shape.channelCount, shared, md5);
    if (samplesRead)
        *samplesRead = shared.samplesDone.load(std::memory_order_relaxed);
    if (end != SegmentEnd::Done)
        return end;
    return std::fclose(output.release()) == 0 ? SegmentEnd::Done : SegmentEnd::WriteFailed;
}

inline unsigned segmentsFor(const RecordingShape& shape, const DecodeSplit& split)
{
    const std::uint64_t bySize = shape.frameCount / std::max<std::uint64_t>(split.minSegmentFrames, 1);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(bySize, 1, std::max(split.segments, 1u)));
}
