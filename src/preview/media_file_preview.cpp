/*
 * Previews an image or sound file that the program converts from. previewMediaFile sniffs the file
 * and, unless it is a sound, decodes it as an image through a ThumbnailSink, which scales each row
 * into a box filter as it arrives. A file that no image decoder names falls back to
 * previewSoundFile. previewSoundFile reads every sample through SoundFileReader into a waveform
 * envelope and notes why Audio to Data would refuse the file.
 */
#include "preview_readers.hpp"

#include "codecs/image/image_decoder.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/image_data_layout.hpp"
#include "datafiles/outcome_text.hpp"
#include "datafiles/sound_file_reader.hpp"
#include "datafiles/source_media.hpp"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

namespace {

// Scales the decoder's rows down as they arrive, so the image is never held whole.
class ThumbnailSink final : public ImageRowSink {
public:
    explicit ThumbnailSink(ConversionProgress* progress) : progress_(progress) {}

    // Returning false here stops the decoder before any row. tooLarge_ is set for a zero width or
    // height too, and previewMediaFile reports any stop without a cancel as too large.
    bool start(std::uint32_t width, std::uint32_t height) override
    {
        width_ = width;
        height_ = height;
        if (width == 0 || height == 0 || std::uint64_t{width} * height > kMaxImagePixelCount) {
            tooLarge_ = true;
            return false;
        }
        filter_.emplace(width, height);
        reportTotal(progress_, height);
        return true;
    }

    bool putRow(std::uint32_t y, const unsigned char* rgba) override
    {
        // Cancelling is checked on every row, so a long decode stops within one row.
        if (cancelRequested(progress_)) {
            cancelled_ = true;
            return false;
        }
        filter_->add(y, 0, width_, rgba);
        reportDone(progress_, ++rows_);
        return true;
    }

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    bool tooLarge() const { return tooLarge_; }
    bool cancelled() const { return cancelled_; }
    // Read only for a Decoded result; filter_ is empty unless start accepted the size.
    Thumbnail thumbnail() const { return filter_->finish(); }

private:
    ConversionProgress* progress_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::optional<BoxFilter> filter_;
    std::uint64_t rows_ = 0;
    bool tooLarge_ = false;
    bool cancelled_ = false;
};

std::string cutProblem(const SoundShortfall& shortfall)
{
    return soundCutText(shortfall) + ": Audio to Data refuses it";
}

constexpr const char* kTooLarge = "width x height x 4 is beyond 32 bits: Image to Data refuses it";

}  // namespace

PreviewFacts previewMediaFile(const std::string& path, ConversionProgress* progress)
{
    if (sniffSourceMedia(path) == SourceMedia::Sound)
        return previewSoundFile(path, progress);
    ThumbnailSink sink(progress);
    const char* format = nullptr;
    DecodeResult result = DecodeResult::NotDecodable;
    try {
        result = decodeImageFile(path, sink, &format);
    } catch (const std::bad_alloc&) {
        result = DecodeResult::TooLarge;
    }
    // No decoder recognised the file, so it is tried as a sound after all.
    if (!format)
        return previewSoundFile(path, progress);

    PreviewFacts facts;
    facts.kind = PreviewKind::Image;
    facts.format = format;
    facts.width = sink.width();
    facts.height = sink.height();
    switch (result) {
    case DecodeResult::Decoded: facts.thumbnail = sink.thumbnail(); break;
    case DecodeResult::TooLarge: facts.problem = kTooLarge; break;
    // The sink stopped the decode. Either it was a cancel, which leaves an incomplete preview with
    // no problem, or start refused the size.
    case DecodeResult::Stopped:
        if (sink.cancelled())
            facts.complete = false;
        else
            facts.problem = kTooLarge;
        break;
    case DecodeResult::NotDecodable:
        // The rest of the image is not there, and Image to Data would refuse it too.
        facts.problem = "damaged or cut short: Image to Data refuses it";
        break;
    }
    return facts;
}

PreviewFacts previewSoundFile(const std::string& path, ConversionProgress* progress)
{
    SoundFileReader reader;
    if (!reader.open(path) || reader.channelCount() == 0)
        return nothing(kNotMedia);

    PreviewFacts facts;
    facts.kind = PreviewKind::Sound;
    facts.format = reader.formatName();
    facts.sampleRate = reader.sampleRate();
    facts.channelCount = reader.channelCount();
    facts.frames = reader.sampleCount() / reader.channelCount();
    // Later checks override earlier ones: a format change outranks a missing end, which outranks a
    // refused format.
    if (!audioFormatIsAccepted(reader.sampleCount(), reader.sampleRate(), reader.channelCount()))
        facts.problem = "Audio to Data refuses this format";
    if (reader.endMissing())
        facts.problem = cutProblem({facts.frames, 0, facts.sampleRate});
    if (reader.formatChanges())
        facts.problem = "its sample rate or channels change part way: Audio to Data refuses it";

    // Every sample is read, so the envelope holds the true peaks.
    WaveformBuilder envelope(facts.frames, facts.channelCount);
    // Blocks hold whole frames: with 3 channels, 65536 % 3 is 1, so a block holds 65535 samples,
    // or 21845 frames.
    const std::uint64_t blockSamples = 65536 - 65536 % facts.channelCount;
    std::vector<std::int16_t> block(static_cast<std::size_t>(blockSamples));
    const std::uint64_t wanted = facts.frames * facts.channelCount;
    reportTotal(progress, wanted);
    for (std::uint64_t done = 0; done < wanted;) {
        if (cancelRequested(progress)) {
            facts.complete = false;
            // A cancelled read returns without a waveform.
            return facts;
        }
        const std::uint64_t got = reader.read(block.data(), std::min(blockSamples, wanted - done));
        // A read that ends before the header's count means a cut file, reported unless an earlier
        // problem already stands.
        if (got == 0) {
            if (facts.problem.empty())
                facts.problem = cutProblem({done / facts.channelCount, facts.frames, facts.sampleRate});
            break;
        }
        envelope.add(block.data(), got);
        done += got;
        reportDone(progress, done);
    }
    facts.waveform = envelope.waveform();
    return facts;
}
