// Audio to Data on the WAV files people have: made by sox in every sample format it writes, then
// edited by hand the ways other programs write them. Each must give the samples sox itself decodes
// from the same file (integer PCM exactly, reduced to 16 bits as SFML's reader reduces it; float
// within 1), and every WAV SFML's reader opened must give the same samples as before.

#include "audio_data_test_files.hpp"

#include "datafiles/audio_data.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

// sox's decode of a file as 32-bit samples, lossless for every integer format it reads.
std::vector<std::int32_t> soxDecode32(const std::string& path)
{
    // sox writes raw signed 32-bit little-endian samples to the pipe, interleaved as in the file,
    // with its messages discarded.
    const std::string command = "sox -D '" + path + "' -b 32 -e signed -t raw - 2>/dev/null";
    std::vector<std::int32_t> samples;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return samples;
    unsigned char bytes[4];
    while (std::fread(bytes, 1, 4, pipe) == 4)
        samples.push_back(static_cast<std::int32_t>(u32At(Bytes(bytes, bytes + 4), 0)));
    // pclose gives sox's exit status, so a failed decode fails the test even when some samples
    // were read.
    EXPECT_EQ(pclose(pipe), 0) << command;
    return samples;
}

Samples soxDecode16(const std::string& path)
{
    const std::string command = "sox -D '" + path + "' -b 16 -e signed -t raw - 2>/dev/null";
    Samples samples;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return samples;
    unsigned char bytes[2];
    while (std::fread(bytes, 1, 2, pipe) == 2)
        samples.push_back(static_cast<sf::Int16>(bytes[0] | bytes[1] << 8));
    EXPECT_EQ(pclose(pipe), 0) << command;
    return samples;
}

// SFML's reader keeps the top 16 bits of wider samples (sox's own 16-bit output rounds instead).
Samples topSixteenBits(const std::vector<std::int32_t>& samples)
{
    Samples top;
    for (std::int32_t sample : samples)
        top.push_back(static_cast<sf::Int16>(sample >> 16));
    return top;
}

bool makeWithSox(const std::string& path, const std::string& format)
{
    // Every channel its own signal, so swapped channels show.
    const std::string command = "sox -n " + format + " '" + path +
                                "' synth 0.2 whitenoise pinknoise brownnoise sine 300 square 210 triangle 530"
                                " sine 1100 whitenoise 2>/dev/null";
    // std::system gives 0 only when the shell ran sox and sox exited with 0.
    return std::system(command.c_str()) == 0;
}

// The offset of a chunk's 8-byte header in a RIFF file, or npos.
std::size_t chunkAt(const Bytes& wav, const char* id)
{
    // The walk starts after the 12-byte RIFF header and stops once fewer than 8 bytes are left for
    // a chunk header.
    for (std::size_t position = 12; position + 8 <= wav.size();) {
        if (std::memcmp(wav.data() + position, id, 4) == 0)
            return position;
        const std::uint32_t size = u32At(wav, position + 4);
        // Each step skips the header, the declared size and one pad byte when that size is odd: a
        // 9-byte chunk at offset 36 leads to 36 + 8 + 9 + 1 = 54.
        position += 8 + size + (size & 1);
    }
    return std::string::npos;
}

Bytes text(const std::string& characters)
{
    return Bytes(characters.begin(), characters.end());
}

using Edit = std::function<void(Bytes&)>;

const Edit kAsMade = [](Bytes&) {};

void insertBeforeData(Bytes& wav, const Bytes& chunks)
{
    // Inserts at the offset of the data chunk's header, so the new chunks come right before it and
    // the data moves back by their length.
    wav.insert(wav.begin() + static_cast<std::ptrdiff_t>(chunkAt(wav, "data")), chunks.begin(), chunks.end());
}

void setDataSize(Bytes& wav, std::uint32_t size)
{
    setU32(wav, chunkAt(wav, "data") + 4, size);
}

struct SoxCase {
    const char* name;
    const char* format;  // sox's options for the file it makes
    // True when sox writes floating-point samples; these are checked to within 1 of sox's own
    // 16-bit decode rather than exactly.
    bool isFloat;
    // Applied to the bytes of sox's file before Audio to Data is given them; kAsMade leaves them
    // unchanged.
    Edit edit;
};

void PrintTo(const SoxCase& variant, std::ostream* out)
{
    *out << variant.name;
}

class WavVariant : public ::testing::TestWithParam<SoxCase> {};

TEST_P(WavVariant, givesTheSamplesSoxDecodes)
{
    const SoxCase& variant = GetParam();
    ScratchFolder folder;
    const std::string made = folder.path("made.wav");
    ASSERT_TRUE(makeWithSox(made, variant.format)) << "sox " << variant.format;
    // Read before the edit, so SFML's reader sees the file exactly as sox wrote it; its samples
    // are compared only where it opened the file.
    const Sound madeSound = readSound(made);
    Bytes wav = readBytes(made);
    variant.edit(wav);
    const std::string source = folder.path("in.wav");
    writeBytes(source, wav);

    // Audio to Data reads the edited copy while the expected samples come from the unedited file,
    // so an edit passes only if the samples it yields are unchanged.
    ASSERT_EQ(audioFileToData(source, folder.path("out.dat")), AudioOutcome::DataWritten);

    const Bytes data = readBytes(folder.path("out.dat"));
    // The output starts with an 8-byte header holding the sample rate and then the channel count
    // as 32-bit little-endian values, followed by 16-bit samples.
    ASSERT_GE(data.size(), 8u);
    Samples written;
    for (std::size_t offset = 8; offset + 1 < data.size(); offset += 2)
        written.push_back(static_cast<sf::Int16>(data[offset] | data[offset + 1] << 8));
    if (variant.isFloat) {
        const Samples expected = soxDecode16(made);
        ASSERT_EQ(written.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_LE(std::abs(written[i] - expected[i]), 1) << "sample " << i;
    } else {
        // Integer formats must match the top 16 bits of sox's 32-bit decode exactly; an empty
        // decode fails, since two empty vectors would compare equal and prove nothing.
        const Samples expected = topSixteenBits(soxDecode32(made));
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(written, expected);
        // What SFML's own reader made of the file as sox wrote it, where it read it at all.
        if (madeSound.opened) {
            EXPECT_EQ(written, madeSound.samples);
        }
    }
    const std::uint32_t channels = u32At(data, 4);
    EXPECT_EQ(u32At(data, 0), 22050u);
    EXPECT_NE(channels, 0u);
    // The sample count must be a whole number of frames: 10 samples with 2 channels pass, 9 do
    // not.
    EXPECT_EQ(written.size() % channels, 0u);
}

// A LIST chunk with odd 9-byte content and a 9-byte "junk" chunk, each followed by its pad byte,
// are both placed ahead of the data.
const Edit kChunksBeforeData = [](Bytes& wav) {
    Bytes chunks = chunk("LIST", text("INFOISFT\x05"));  // odd size: a pad byte follows
    const Bytes cue = chunk("junk", Bytes(9, 'j'));
    chunks.insert(chunks.end(), cue.begin(), cue.end());
    insertBeforeData(wav, chunks);
};

const Edit kChunksAfterData = [](Bytes& wav) {
    const std::size_t data = chunkAt(wav, "data");
    // When the data size is odd, the data chunk needs a pad byte before the next chunk; appending
    // it at the end takes the data chunk to be the file's last.
    if (u32At(wav, data + 4) % 2 == 1)
        wav.push_back(0);
    // A 28-byte "cue " chunk of ones and a LIST chunk of 9 bytes, which gets its own pad byte from
    // chunk().
    for (const Bytes& extra : {chunk("cue ", Bytes(28, 1)), chunk("LIST", text("INFOICMT\x03"))})
        wav.insert(wav.end(), extra.begin(), extra.end());
};

// The data size is declared as 0 while every sample still follows it; the case passes only if
// those samples are read anyway.
const Edit kDataSizeZero = [](Bytes& wav) { setDataSize(wav, 0); };
// 0xFFFFFFFF is the largest size 32 bits can hold, and the file ends long before it.
const Edit kDataSizeUnknown = [](Bytes& wav) { setDataSize(wav, 0xFFFFFFFF); };
// Declares 4000 bytes more than the file holds: a real size of 1000 would be declared as 5000.
const Edit kDataSizePastTheEnd = [](Bytes& wav) { setDataSize(wav, u32At(wav, chunkAt(wav, "data") + 4) + 4000); };

INSTANTIATE_TEST_SUITE_P(
    Sox, WavVariant,
    ::testing::Values(SoxCase{"pcm_8_bit_mono", "-r 22050 -c 1 -b 8 -e unsigned -t wavpcm", false, kAsMade},
                      SoxCase{"pcm_16_bit_stereo", "-r 22050 -c 2 -b 16 -e signed -t wavpcm", false, kAsMade},
                      SoxCase{"pcm_24_bit_stereo", "-r 22050 -c 2 -b 24 -e signed -t wavpcm", false, kAsMade},
                      SoxCase{"pcm_32_bit_mono", "-r 22050 -c 1 -b 32 -e signed -t wavpcm", false, kAsMade},
                      SoxCase{"float_32_bit_stereo", "-r 22050 -c 2 -b 32 -e floating-point -t wavpcm", true, kAsMade},
                      SoxCase{"float_64_bit_mono", "-r 22050 -c 1 -b 64 -e floating-point -t wavpcm", true, kAsMade},
                      SoxCase{"extensible_8_bit_six_channels", "-r 22050 -c 6 -b 8 -e unsigned -t wav", false, kAsMade},
                      SoxCase{"extensible_16_bit_six_channels", "-r 22050 -c 6 -b 16 -t wav", false, kAsMade},
                      SoxCase{"extensible_24_bit_stereo", "-r 22050 -c 2 -b 24 -t wav", false, kAsMade},
                      SoxCase{"extensible_32_bit_eight_channels", "-r 22050 -c 8 -b 32 -t wav", false, kAsMade},
                      SoxCase{"extensible_float_32_bit_quad", "-r 22050 -c 4 -b 32 -e floating-point -t wav", true,
                              kAsMade},
                      SoxCase{"extensible_float_64_bit_six_channels", "-r 22050 -c 6 -b 64 -e floating-point -t wav",
                              true, kAsMade},
                      SoxCase{"chunks_with_pad_bytes_before_data", "-r 22050 -c 1 -b 24 -t wavpcm", false,
                              kChunksBeforeData},
                      SoxCase{"chunks_after_odd_data", "-r 22050 -c 1 -b 8 -e unsigned -t wavpcm", false,
                              kChunksAfterData},
                      SoxCase{"chunks_after_data_float", "-r 22050 -c 2 -b 32 -e floating-point -t wav", true,
                              kChunksAfterData},
                      SoxCase{"streamed_data_size_zero", "-r 22050 -c 2 -b 16 -t wavpcm", false, kDataSizeZero},
                      SoxCase{"streamed_data_size_unknown", "-r 22050 -c 2 -b 24 -t wav", false, kDataSizeUnknown},
                      SoxCase{"float_data_size_unknown", "-r 22050 -c 2 -b 32 -e floating-point -t wav", true,
                              kDataSizeUnknown},
                      SoxCase{"data_size_past_the_end", "-r 22050 -c 2 -b 16 -t wavpcm", false,
                              kDataSizePastTheEnd}),
    [](const auto& info) { return std::string(info.param.name); });

// A WAV file made byte by byte: the "fmt " chunk's fields as given, then the chunks.
struct HandFormat {
    std::uint16_t tag = 1;
    std::uint16_t channels = 1;
    std::uint16_t bits = 16;
    std::uint32_t formatBytes = 16;                // 40 for an extensible format
    std::uint16_t subformatTag = 1;                // an extensible format's real format
    std::uint16_t validBits = 0;                   // 0: as bits
    const unsigned char* guidTail = nullptr;       // null: the standard one
};

constexpr unsigned char kStandardGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The fields follow the 16-byte PCM layout: tag, channels, rate, bytes per second, block align and
// bits. For 40 bytes the extension size 22, the valid bits, a channel mask of 0, the subformat tag
// and 14 more GUID bytes follow: 16 + 2 + 2 + 4 + 2 + 14 = 40.
Bytes formatChunk(const HandFormat& format)
{
    Bytes bytes{'f', 'm', 't', ' '};
    putU32(bytes, format.formatBytes);
    const std::size_t start = bytes.size();
    putU16(bytes, format.tag);
    putU16(bytes, format.channels);
    // The rate is always 8000, so 2 channels of 16 bits give a byte rate of 8000 * 2 * 16 / 8 =
    // 32000.
    putU32(bytes, 8000);
    putU32(bytes, 8000u * format.channels * format.bits / 8);
    putU16(bytes, static_cast<std::uint16_t>(format.channels * format.bits / 8));
    putU16(bytes, format.bits);
    if (format.formatBytes >= 40) {
        putU16(bytes, 22);
        putU16(bytes, format.validBits ? format.validBits : format.bits);
        putU32(bytes, 0);
        putU16(bytes, format.subformatTag);
        const unsigned char* tail = format.guidTail ? format.guidTail : kStandardGuidTail;
        bytes.insert(bytes.end(), tail, tail + 14);
    }
    // Resizing to formatBytes cuts or zero-pads the fields: 14 drops the bits field, and an
    // extensible tag with formatBytes 16 gets no extension at all.
    bytes.resize(start + format.formatBytes, 0);
    if (format.formatBytes % 2 == 1)
        bytes.push_back(0);
    return bytes;
}

Bytes riff(const std::vector<Bytes>& chunks)
{
    Bytes bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Bytes& part : chunks)
        bytes.insert(bytes.end(), part.begin(), part.end());
    // Set after every chunk is in, the RIFF size counts everything past the first 8 bytes:
    // riff({}) alone is 12 bytes and declares 4.
    setU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
}

Bytes dataChunk(const Bytes& payload)
{
    return chunk("data", payload);
}

Bytes floats(const std::vector<float>& values)
{
    Bytes bytes;
    for (float value : values) {
        std::uint32_t bits;
        // memcpy takes the float's bit pattern, which is written little-endian like every other
        // field: 1.0f becomes 0x3F800000.
        std::memcpy(&bits, &value, sizeof bits);
        putU32(bytes, bits);
    }
    return bytes;
}

Samples samplesOf(const Bytes& data)
{
    Samples samples;
    for (std::size_t offset = 8; offset + 1 < data.size(); offset += 2)
        samples.push_back(static_cast<sf::Int16>(data[offset] | data[offset + 1] << 8));
    return samples;
}

TEST(WavFloat, scalesBy32767RoundsAndClampsOutOfRangeValues)
{
    ScratchFolder folder;
    const float infinity = std::numeric_limits<float>::infinity();
    // Tracing the expected values: 0.5 * 32767 = 16383.5 becomes 16384 and -16383.5 becomes
    // -16383, so halves round upward. 2.5 and infinity clamp to 32767, while -3.0 and -infinity
    // reach -32768 even though -1.0 gives only -32767. NaN gives 0 and -0.75 rounds to -1.
    const std::vector<float> values{0.0f,  1.0f,      -1.0f,     0.5f,      -0.5f, 2.5f, -3.0f, infinity, -infinity,
                                    std::numeric_limits<float>::quiet_NaN(), 1.0f / 32767, -0.75f / 32767};
    HandFormat format;
    format.tag = 3;
    format.bits = 32;
    writeBytes(folder.path("in.wav"), riff({formatChunk(format), dataChunk(floats(values))}));

    ASSERT_EQ(audioFileToData(folder.path("in.wav"), folder.path("out.dat")), AudioOutcome::DataWritten);

    EXPECT_EQ(samplesOf(readBytes(folder.path("out.dat"))),
              (Samples{0, 32767, -32767, 16384, -16383, 32767, -32768, 32767, -32768, 0, 1, -1}));
}

// A recording cut off in the middle of a sample: every whole sample before the cut.
TEST(WavCutShort, keepsTheWholeSamplesBeforeTheCut)
{
    ScratchFolder folder;
    HandFormat format;
    format.bits = 24;
    format.channels = 2;
    Bytes payload;
    // 30 bytes make 5 frames of 2 channels at 3 bytes each; the values are distinct because 41 is
    // odd.
    for (int i = 0; i < 6 * 5; ++i)
        payload.push_back(static_cast<unsigned char>(i * 41 + 3));
    Bytes wav = riff({formatChunk(format), dataChunk(payload)});
    // Cuts the last 4 payload bytes while the data and RIFF sizes still declare the full length,
    // leaving 26 bytes: 8 whole samples and 2 stray bytes.
    wav.resize(wav.size() - 4);
    writeBytes(folder.path("in.wav"), wav);

    ASSERT_EQ(audioFileToData(folder.path("in.wav"), folder.path("out.dat")), AudioOutcome::DataWritten);

    Samples expected;
    // Each 24-bit little-endian sample keeps its upper two bytes, as the reader keeps of wider
    // samples.
    for (std::size_t i = 0; i + 3 <= payload.size() - 4; i += 3)
        expected.push_back(static_cast<sf::Int16>(payload[i + 1] | payload[i + 2] << 8));
    EXPECT_EQ(expected.size(), 8u);
    EXPECT_EQ(samplesOf(readBytes(folder.path("out.dat"))), expected);
}

struct RefusedCase {
    const char* name;
    Bytes wav;
};

void PrintTo(const RefusedCase& refused, std::ostream* out)
{
    *out << refused.name;
}

std::vector<RefusedCase> refusedWavs()
{
    const Bytes samples = dataChunk(Bytes(64, 0x40));
    // Builds a format chunk from the default HandFormat (PCM, mono, 16 bits, 16 bytes) with one
    // change applied.
    const auto with = [](auto change) {
        HandFormat format;
        change(format);
        return formatChunk(format);
    };
    const unsigned char otherGuid[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x72};
    Bytes hugeChunk = chunk("LIST", text("INFO"));
    // The LIST chunk declares 0xFFFFFFF0 bytes while holding 4, so a walk that skips by the
    // declared size jumps past the data chunk after it.
    setU32(hugeChunk, 4, 0xFFFFFFF0);
    return {
        {"adpcm", riff({with([](HandFormat& f) { f.tag = 2; f.bits = 4; }), samples})},
        {"mp3", riff({with([](HandFormat& f) { f.tag = 0x55; }), samples})},
        {"a_law", riff({with([](HandFormat& f) { f.tag = 6; f.bits = 8; }), samples})},
        {"pcm_12_bit", riff({with([](HandFormat& f) { f.bits = 12; }), samples})},
        {"pcm_0_bit", riff({with([](HandFormat& f) { f.bits = 0; }), samples})},
        {"float_16_bit", riff({with([](HandFormat& f) { f.tag = 3; f.bits = 16; }), samples})},
        {"extensible_adpcm", riff({with([](HandFormat& f) { f.tag = 0xFFFE; f.formatBytes = 40; f.subformatTag = 2; }),
                                  samples})},
        {"extensible_unknown_guid",
         riff({with([&](HandFormat& f) { f.tag = 0xFFFE; f.formatBytes = 40; f.guidTail = otherGuid; }), samples})},
        {"extensible_valid_bits_beyond_the_container",
         riff({with([](HandFormat& f) { f.tag = 0xFFFE; f.formatBytes = 40; f.validBits = 24; }), samples})},
        {"extensible_without_its_extension", riff({with([](HandFormat& f) { f.tag = 0xFFFE; }), samples})},
        {"format_chunk_too_short", riff({with([](HandFormat& f) { f.formatBytes = 14; }), samples})},
        {"data_before_format", riff({samples, with([](HandFormat&) {})})},
        {"no_format", riff({samples})},
        {"no_data", riff({with([](HandFormat&) {})})},
        {"chunk_past_the_end_before_data", riff({with([](HandFormat&) {}), hugeChunk, samples})},
        {"riff_header_only", riff({})},
    };
}

class RefusedWav : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedWav, isNotAudioAndWritesNothing)
{
    ScratchFolder folder;
    writeBytes(folder.path("in.wav"), GetParam().wav);

    EXPECT_EQ(audioFileToData(folder.path("in.wav"), folder.path("out.dat")), AudioOutcome::SourceNotAudio);

    // Nothing may be left besides the source, neither a partial output nor a temporary file.
    EXPECT_EQ(entriesOf(folder), std::set<std::string>{"in.wav"});
}

INSTANTIATE_TEST_SUITE_P(Headers, RefusedWav, ::testing::ValuesIn(refusedWavs()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
