// The games' data file reader (orvantis_kelmrane/data_file.h) on any bytes, read as both kinds,
// from memory and from a FILE*: the two agree, and every field, pixel and sample is what the bytes
// say by the layout alone. Then the converter's way round, Data to Image (PNG) and Image to Data,
// or Data to Audio (WAV) and Audio to Data, writes a data file the reader reads back equal.

#include "data_file_oracle.hpp"
#include "fuzz_check.hpp"

#include "orvantis_kelmrane/data_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// Round trips only for inputs small enough to keep a run fast.
constexpr std::uint64_t kRoundTripPixels = 64 * 64;
// At most 65536 samples here, and 64 × 64 = 4096 pixels above, so each round trip writes and
// decodes little.
constexpr std::uint64_t kRoundTripSamples = 1 << 16;

// The pixel byte at offset, counted from the end of the 8-byte header; bytes past the end of a
// cut-short file are expected to read as 0.
unsigned char pixelByte(const Bytes& input, std::uint64_t offset)
{
    return 8 + offset < input.size() ? input[8 + offset] : 0;
}

// Writes bytes to the folder's input.dat, replacing what the last call or round trip left there,
// and opens it for reading; returns null when it cannot be opened, and the caller closes it.
FILE* fileOf(const ScratchFolder& folder, const Bytes& bytes)
{
    const std::string path = folder.path("input.dat");
    writeBytes(path, bytes);
    return std::fopen(path.c_str(), "rb");
}

// Checks the in-memory image reader against what the header and length alone call for, then checks
// the FILE* reader and its row reading against the same bytes.
void checkImage(const ScratchFolder& folder, const Bytes& input)
{
    ok_data_image image;
    const ok_data_result result = ok_data_read_image(input.data(), input.size(), &image);
    // With fewer than 8 bytes not even the width and height are there, so only the result is
    // checked.
    if (input.size() < 8) {
        if (result != OK_DATA_SHORTER_THAN_HEADER)
            fuzzFailure("image: a file shorter than its header read as " + std::to_string(result));
        return;
    }
    const std::uint64_t pixels = declaredPixelCount(input);
    // A zero width or height is reported before size; width and height must come back as the
    // header has them even when the result is a failure.
    const ok_data_result expected =
        pixels == 0 ? OK_DATA_ZERO_SIZE : pixels > kLargestPixelCount ? OK_DATA_TOO_LARGE : OK_DATA_OK;
    if (result != expected || image.width != headerField(input, 0) || image.height != headerField(input, 4))
        fuzzFailure("image: header read wrong");
    if (result != OK_DATA_OK)
        return;
    // Example: a 9 × 7 header with 129 bytes after it gives 252 pixel bytes, 129 present, none
    // extra and a short length; with 253 after it, 252 are present, 1 is extra and the length is
    // long.
    const std::uint64_t after = input.size() - 8;
    const std::uint64_t present = std::min(after, pixels * 4);
    const ok_data_length length = after < pixels * 4 ? OK_DATA_SHORT : after > pixels * 4 ? OK_DATA_LONG : OK_DATA_WHOLE;
    if (image.pixel_bytes != pixels * 4 || image.present_bytes != present || image.extra_bytes != after - present ||
        image.length != length)
        fuzzFailure("image: length read wrong");
    // The first and the last pixels, and the one where the file ends.
    const std::uint64_t probes[] = {0, 1, pixels - 1, present / 4, pixels / 2};
    for (const std::uint64_t index : probes) {
        if (index >= pixels)
            continue;
        unsigned char rgba[4];
        // Row-major order: index 10 in a 9-wide image is x 1, y 1.
        const auto x = static_cast<std::uint32_t>(index % image.width);
        const auto y = static_cast<std::uint32_t>(index / image.width);
        if (ok_data_image_pixel(&image, x, y, rgba) != OK_DATA_OK)
            fuzzFailure("image: a pixel inside was refused");
        for (unsigned i = 0; i < 4; ++i)
            if (rgba[i] != pixelByte(input, index * 4 + i))
                fuzzFailure("image: pixel read wrong");
    }

    // A null file or any mismatch aborts in fuzzFailure, so the fclose below only gets an open
    // file.
    FILE* file = fileOf(folder, input);
    ok_data_image fromFile;
    if (!file || ok_data_read_image_file(file, input.size(), &fromFile) != OK_DATA_OK ||
        fromFile.width != image.width || fromFile.height != image.height || fromFile.length != image.length ||
        fromFile.present_bytes != image.present_bytes)
        fuzzFailure("image: the file read otherwise than memory");
    // All rows are read only for small images; missing bytes are expected as 0, as pixelByte gives
    // them.
    if (pixels <= kRoundTripPixels) {
        Bytes rows(static_cast<std::size_t>(pixels * 4));
        if (ok_data_read_image_rows(file, &fromFile, 0, fromFile.height, rows.data()) != OK_DATA_OK)
            fuzzFailure("image: rows refused");
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i] != pixelByte(input, i))
                fuzzFailure("image: rows read wrong");
    }
    std::fclose(file);
}

// Checks the audio reader the same way, from memory and from a FILE*, against the header and the
// byte count.
void checkAudio(const ScratchFolder& folder, const Bytes& input)
{
    ok_data_audio audio;
    const ok_data_result result = ok_data_read_audio(input.data(), input.size(), &audio);
    if (input.size() < 8) {
        if (result != OK_DATA_SHORTER_THAN_HEADER)
            fuzzFailure("audio: a file shorter than its header read as " + std::to_string(result));
        return;
    }
    const std::uint32_t rate = headerField(input, 0);
    const std::uint32_t channels = headerField(input, 4);
    // A zero rate is reported before zero channels.
    const ok_data_result expected = rate == 0 ? OK_DATA_ZERO_RATE : channels == 0 ? OK_DATA_ZERO_CHANNELS : OK_DATA_OK;
    // Example: 41 bytes after the header give 20 samples and an odd byte; with 2 channels that is
    // 10 frames, and with 0 channels the frame count is 0.
    const std::uint64_t count = (input.size() - 8) / 2;
    if (result != expected || audio.sample_rate != rate || audio.channel_count != channels ||
        audio.sample_count != count || audio.frame_count != (channels ? count / channels : 0) ||
        audio.odd_byte != static_cast<int>((input.size() - 8) % 2))
        fuzzFailure("audio: header read wrong");
    const Samples samples = samplesAfterHeader(input, static_cast<std::size_t>(count));
    // Every sample is read back, also when the header gives a failure result.
    for (std::uint64_t i = 0; i < count; ++i) {
        std::int16_t sample = 0;
        if (ok_data_audio_sample(&audio, i, &sample) != OK_DATA_OK || sample != samples[i])
            fuzzFailure("audio: sample read wrong");
    }
    FILE* file = fileOf(folder, input);
    ok_data_audio fromFile;
    // scratch holds the raw bytes of count samples; the file reader must give the same result as
    // memory, then the same samples.
    Bytes scratch(static_cast<std::size_t>(count * 2));
    Samples read(static_cast<std::size_t>(count));
    if (!file || ok_data_read_audio_file(file, input.size(), &fromFile) != expected ||
        ok_data_read_samples(file, &fromFile, 0, static_cast<std::size_t>(count), scratch.data(), read.data()) !=
            OK_DATA_OK ||
        read != samples)
        fuzzFailure("audio: the file read otherwise than memory");
    std::fclose(file);
}

// Data to Image as PNG and back to data: the file written must be whole and match the input's
// header and pixels, with missing bytes as 0 and extra bytes dropped.
void imageRoundTrip(const ScratchFolder& folder, const Bytes& input)
{
    const std::uint64_t pixels = declaredPixelCount(input);
    // Only nonzero images of at most 4096 pixels are taken round.
    if (input.size() < 8 || pixels == 0 || pixels > kRoundTripPixels)
        return;
    const std::string source = folder.path("input.dat");
    writeBytes(source, input);
    if (dataToImageFile(source, folder.path("image.png")) != ImageOutcome::ImageWritten ||
        imageFileToData(folder.path("image.png"), folder.path("back.dat")) != ImageOutcome::DataWritten)
        fuzzFailure("image: the way round failed");
    const Bytes back = readBytes(folder.path("back.dat"));
    ok_data_image image;
    if (ok_data_read_image(back.data(), back.size(), &image) != OK_DATA_OK || image.length != OK_DATA_WHOLE ||
        image.width != headerField(input, 0) || image.height != headerField(input, 4))
        fuzzFailure("image: the converter's file read back otherwise");
    for (std::uint64_t i = 0; i < pixels * 4; ++i)
        if (image.pixels[i] != pixelByte(input, i))
            fuzzFailure("image: the converter's pixels read back otherwise");
}

// Data to Audio as WAV and back: the data file must keep rate and channels, hold exactly the
// samples of whole frames, and have no odd byte.
void audioRoundTrip(const ScratchFolder& folder, const Bytes& input)
{
    // wholeFrameSamples is asked only when there is a header to read.
    const std::uint64_t whole = input.size() < 8 ? 0 : wholeFrameSamples(input);
    if (input.size() < 8 || !audioFormatIsAccepted(input) || whole > kRoundTripSamples)
        return;
    const std::string source = folder.path("input.dat");
    writeBytes(source, input);
    if (dataToAudioFile(source, folder.path("sound.wav")) != AudioOutcome::SoundWritten ||
        audioFileToData(folder.path("sound.wav"), folder.path("back.dat")) != AudioOutcome::DataWritten)
        fuzzFailure("audio: the way round failed");
    const Bytes back = readBytes(folder.path("back.dat"));
    ok_data_audio audio;
    if (ok_data_read_audio(back.data(), back.size(), &audio) != OK_DATA_OK ||
        audio.sample_rate != headerField(input, 0) || audio.channel_count != headerField(input, 4) ||
        audio.sample_count != whole || audio.odd_byte)
        fuzzFailure("audio: the converter's file read back otherwise");
    const Samples samples = samplesAfterHeader(input, static_cast<std::size_t>(whole));
    for (std::uint64_t i = 0; i < whole; ++i) {
        std::int16_t sample = 0;
        if (ok_data_audio_sample(&audio, i, &sample) != OK_DATA_OK || sample != samples[i])
            fuzzFailure("audio: the converter's samples read back otherwise");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One folder for the process: every check writes input.dat again, and image.png, sound.wav and
    // back.dat are overwritten from run to run.
    static const ScratchFolder folder;
    const Bytes input(data, data + size);
    checkImage(folder, input);
    checkAudio(folder, input);
    imageRoundTrip(folder, input);
    audioRoundTrip(folder, input);
    return 0;
}
