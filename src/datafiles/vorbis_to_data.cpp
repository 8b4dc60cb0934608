/*
 * Converts an Ogg Vorbis file to an audio data file. It first checks that the file is its own,
 * that the stream's end is there, and that the length and format are accepted. It then writes the
 * header to a temporary file beside the target and decodes the samples, in parallel segments when
 * seeks are exact. A segmented run that neither finishes nor is cancelled is redone as one
 * sequential pass. Returning nothing hands the file back to the caller's whole-file reader.
 */
#include "vorbis_to_data.hpp"

#include "audio_data_layout.hpp"
#include "io/open_file.hpp"
#include "codecs/sound/ogg_end.hpp"
#include "codecs/sound/vorbis_decode_libvorbisfile.hpp"
#include "segmented_decode.hpp"
#include "target_file.hpp"

#include <cstring>

namespace {

// A segment starts this many frames early, the longest block Vorbis has, and its first samples
// are held against the end of the segment before: a misplaced seek shows there.
constexpr std::uint64_t kPreRollFrames = 8192;

// Rewinds so the decoder opens the file from its start; a file shorter than four bytes is no
// match.
bool startsWithOggMarker(std::FILE* file)
{
    unsigned char head[4] = {};
    const bool read = readExactly(file, head, sizeof head);
    std::rewind(file);
    return read && std::memcmp(head, "OggS", 4) == 0;
}

}  // namespace

std::optional<AudioOutcome> vorbisFileToData(const std::string& source, const std::string& target,
                                             std::string& temporary, ConversionProgress* progress,
                                             const DecodeSplit& split, SoundShortfall& shortfall)
{
    const FileHandle file = openFile(source, "rb");
    if (!file || !startsWithOggMarker(file.get()))
        return std::nullopt;
    // A stream without its end marker is reported as cut short rather than decoded.
    const bool endMissing = !oggEndsWithStreamEnd(file.get());
    VorbisDecoder decoder;
    if (!decoder.open(file.get()))
        return std::nullopt;
    const RecordingShape shape{decoder.channelCount(), decoder.frameCount()};
    // The last granule position left is the length of what is there, which would decode whole.
    if (endMissing) {
        shortfall = {shape.frameCount, 0, decoder.sampleRate()};
        return AudioOutcome::SourceCutShort;
    }
    // Guards the later multiplications by channel count and bytes per sample against 64-bit
    // overflow.
    if (shape.frameCount > UINT64_MAX / kBytesPerSample / shape.channelCount)
        return AudioOutcome::FormatRefused;
    // For example, 44100 frames of 2 channels make 88200 samples.
    const std::uint64_t sampleCount = shape.frameCount * shape.channelCount;
    if (!audioFormatIsAccepted(sampleCount, decoder.sampleRate(), shape.channelCount))
        return AudioOutcome::FormatRefused;
    if (!targetIsWritable(target))
        return AudioOutcome::TargetNotWritable;
    // Set before anything is written, so the caller knows the file's name on every later return.
    temporary = temporaryPathBeside(target);
    if (!writeDataHeader(temporary, decoder.sampleRate(), shape.channelCount))
        return AudioOutcome::TargetNotWritable;
    reportTotal(progress, sampleCount);

    // Only a decoder whose seeks land exactly can start segments mid-stream.
    const unsigned segments = decoder.seeksExactly() ? segmentsFor(shape, split) : 1;
    if (segments > 1) {
        SegmentShared shared;
        shared.progress = progress;
        const SegmentEnd end = decodeSegments<VorbisDecoder>(source, temporary, shape, segments, kPreRollFrames, shared);
        if (end == SegmentEnd::Cancelled)
            return AudioOutcome::Cancelled;
        // Any other end falls through: the header is rewritten to discard the segments' output,
        // then one pass decodes it all.
        if (end == SegmentEnd::Done)
            return AudioOutcome::DataWritten;
        // Whatever the segments wrote goes.
        if (!writeDataHeader(temporary, decoder.sampleRate(), shape.channelCount))
            return AudioOutcome::TargetNotWritable;
    }
    std::uint64_t samplesRead = 0;
    // samplesRead gives the shortfall when the stream ends before its frame count.
    const SegmentEnd end = decodeSequentially(decoder, temporary, shape, progress, nullptr, &samplesRead);
    shortfall = shortfallOf(samplesRead, shape, decoder.sampleRate());
    return outcomeOf(end);
}
