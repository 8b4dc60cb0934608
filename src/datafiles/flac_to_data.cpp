/*
 * Converts a FLAC file to the audio data file with libFLAC, or returns nothing so the caller reads
 * the file some other way. Once the marker and STREAMINFO pass, the temporary path is named and
 * the data header written before any samples. A long enough recording is first decoded in
 * segments. If that fails, or a 16-bit stream's samples miss its MD5, the header is rewritten and
 * the decoder opened here reads the whole file sequentially.
 */
#include "flac_to_data.hpp"

#include "audio_data_layout.hpp"
#include "io/open_file.hpp"
#include "codecs/sound/flac_decode_libflac.hpp"
#include "codecs/sound/md5.hpp"
#include "segmented_decode.hpp"
#include "target_file.hpp"

#include <cstring>
#include <vector>

namespace {

bool startsWithFlacMarker(std::FILE* file)
{
    unsigned char head[4] = {};
    const bool read = readExactly(file, head, sizeof head);
    // The rewind returns the handle to the file's first byte for the decoder opened next on it,
    // whether or not four bytes could be read.
    std::rewind(file);
    return read && std::memcmp(head, "fLaC", 4) == 0;
}

bool hasMd5(const FlacFormat& format)
{
    // A digest of sixteen zero bytes counts as absent, so checkMd5 below stays false.
    return format.md5 != std::array<unsigned char, 16>{};
}

// The data file's samples are a 16-bit stream's own, little-endian and interleaved, as FLAC hashes them.
bool samplesMatchMd5(const std::string& path, std::uint64_t sampleCount, const std::array<unsigned char, 16>& expected)
{
    const FileHandle file = openFile(path, "rb");
    if (!file || !seekFile(file.get(), kAudioHeaderBytes))
        return false;
    Md5 md5;
    std::vector<unsigned char> block(kBlockSamples * kBytesPerSample);
    // remaining counts bytes, not samples, and is hashed a block at a time. A file holding fewer
    // than sampleCount samples fails the check instead of hashing less.
    for (std::uint64_t remaining = sampleCount * kBytesPerSample; remaining > 0;) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, block.size()));
        if (!readExactly(file.get(), block.data(), take))
            return false;
        md5.add(block.data(), take);
        remaining -= take;
    }
    return md5.finish() == expected;
}

}  // namespace

std::optional<AudioOutcome> flacFileToData(const std::string& source, const std::string& target,
                                           std::string& temporary, ConversionProgress* progress,
                                           const DecodeSplit& split, SoundShortfall& shortfall)
{
    const FileHandle file = openFile(source, "rb");
    if (!file || !startsWithFlacMarker(file.get()))
        return std::nullopt;
    FlacDecoder decoder;
    if (!decoder.open(file.get()))
        return std::nullopt;
    const FlacFormat& format = decoder.format();
    const std::uint32_t bits = format.bitsPerSample;
    // A zero frame count means STREAMINFO gave no total length. The last test keeps frameCount
    // times channels times kBytesPerSample within 64 bits, since sampleCount and the file offsets
    // come from it.
    if (format.frameCount == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
        format.frameCount > UINT64_MAX / kBytesPerSample / format.channelCount)
        return std::nullopt;

    const RecordingShape shape{format.channelCount, format.frameCount};
    const std::uint64_t sampleCount = shape.frameCount * shape.channelCount;
    if (!audioFormatIsAccepted(sampleCount, format.sampleRate, format.channelCount))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;
    temporary = temporaryPathBeside(target);
    if (!writeDataHeader(temporary, format.sampleRate, format.channelCount))
        return AudioOutcome::TargetNotWritable;
    reportTotal(progress, sampleCount);

    // Only at 16 bits are the data file's bytes the ones FLAC hashed, so other depths go
    // unchecked.
    const bool checkMd5 = bits == 16 && hasMd5(format);
    const unsigned segments = segmentsFor(shape, split);
    if (segments > 1) {
        SegmentShared shared;
        shared.progress = progress;
        // Frames are independent: a segment needs no pre-roll.
        const SegmentEnd end = decodeSegments<FlacDecoder>(source, temporary, shape, segments, 0, shared);
        if (end == SegmentEnd::Cancelled)
            return AudioOutcome::Cancelled;
        // A mismatch is left to the sequential decode to confirm, so that both ways give one answer.
        if (end == SegmentEnd::Done && (!checkMd5 || samplesMatchMd5(temporary, sampleCount, format.md5)))
            return AudioOutcome::DataWritten;
        // Whatever the segments wrote goes.
        if (!writeDataHeader(temporary, format.sampleRate, format.channelCount))
            return AudioOutcome::TargetNotWritable;
    }
    Md5 md5;
    std::uint64_t samplesRead = 0;
    // md5 gathers the samples as they are written, and only when they are to be checked.
    // samplesRead feeds the shortfall below.
    const SegmentEnd end = decodeSequentially(decoder, temporary, shape, progress, checkMd5 ? &md5 : nullptr, &samplesRead);
    // A finished decode whose samples miss the stream's own digest makes the source count as not
    // audio.
    if (end == SegmentEnd::Done && checkMd5 && md5.finish() != format.md5)
        return AudioOutcome::SourceNotAudio;
    // The shortfall is set from the samples actually read, however the sequential decode ended.
    shortfall = shortfallOf(samplesRead, shape, format.sampleRate);
    return outcomeOf(end);
}
