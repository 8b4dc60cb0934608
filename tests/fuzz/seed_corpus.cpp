// Writes the fuzz targets' seed corpora: valid small data files of each kind and the edge cases
// of their headers, one file each, into <folder>/data_to_image and <folder>/data_to_audio; small
// WAV files of every variant read, FLAC and Ogg Vorbis files into <folder>/audio_to_data.

#include "data_file_oracle.hpp"
#include "riff_bytes.hpp"

#include <SFML/Audio/OutputSoundFile.hpp>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The 8-byte header of a data file, width and height for an image or rate and channels for audio,
// each put with putU32.
Bytes header(std::uint32_t first, std::uint32_t second)
{
    Bytes bytes;
    putU32(bytes, first);
    putU32(bytes, second);
    return bytes;
}

// Appends payloadBytes bytes that change from one to the next (11, 48, 85 and so on, wrapping at
// 256), so no payload is all one value.
Bytes withPayload(Bytes bytes, std::size_t payloadBytes)
{
    for (std::size_t i = 0; i < payloadBytes; ++i)
        bytes.push_back(static_cast<unsigned char>(i * 37 + 11));
    return bytes;
}

// True only when the file opened and every byte was flushed.
bool write(const fs::path& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Every prefix of a valid file shorter than its 8-byte header, 0 to 7 bytes, one file each; write
// comes first in each && so that a failed file does not skip the rest.
bool writeShortFiles(const fs::path& folder, const Bytes& valid)
{
    bool ok = true;
    for (std::size_t length = 0; length < 8; ++length)
        ok = write(folder, "short_" + std::to_string(length), Bytes(valid.begin(), valid.begin() + length)) && ok;
    return ok;
}

// Image seeds into data_to_image; false if any file could not be written, though every file is
// still attempted.
bool writeImageSeeds(const fs::path& folder)
{
    // 9 × 7 × 4 is 252 pixel bytes.
    const Bytes valid = withPayload(header(9, 7), 9 * 7 * 4);
    bool ok = writeShortFiles(folder, valid);
    ok = write(folder, "valid_9x7", valid) && ok;
    ok = write(folder, "valid_1x1", withPayload(header(1, 1), 4)) && ok;
    // 253 bytes, one past the 252 the header declares.
    ok = write(folder, "odd_trailing_byte", withPayload(header(9, 7), 9 * 7 * 4 + 1)) && ok;
    // 129 bytes: 32 whole pixels of 63 and one byte of the next.
    ok = write(folder, "cut_in_the_pixels", withPayload(header(9, 7), 9 * 7 * 2 + 3)) && ok;
    ok = write(folder, "zero_width", withPayload(header(0, 7), 16)) && ok;
    ok = write(folder, "zero_height", withPayload(header(9, 0), 16)) && ok;
    ok = write(folder, "huge_header", header(0xFFFFFFFF, 0xFFFFFFFF)) && ok;
    // 0x40000000 × 4 is exactly 2^32 pixel bytes.
    ok = write(folder, "one_past_the_limit", header(0x40000000, 1)) && ok;
    // 0x10000 × 0x10001 is 0x100010000, which cut to 32 bits leaves 0x10000.
    ok = write(folder, "product_wraps_32_bits", header(0x10000, 0x10001)) && ok;
    // 70000 is past 0xFFFF, the largest side TGA stores; 65501 below is one past 65500.
    ok = write(folder, "too_wide_for_16_bits", withPayload(header(70000, 1), 64)) && ok;
    ok = write(folder, "past_the_jpeg_limit", withPayload(header(65501, 1), 64)) && ok;
    return ok;
}

// Audio seeds into data_to_audio, with the same short prefixes and the same result, false if any
// file failed.
bool writeAudioSeeds(const fs::path& folder)
{
    // 300 frames of 2 channels of 2-byte samples is 1200 bytes.
    const Bytes valid = withPayload(header(22050, 2), 300 * 2 * 2);
    bool ok = writeShortFiles(folder, valid);
    ok = write(folder, "stereo_300_frames", valid) && ok;
    ok = write(folder, "mono_8000", withPayload(header(8000, 1), 200)) && ok;
    ok = write(folder, "six_channels", withPayload(header(48000, 6), 6 * 2 * 20)) && ok;
    ok = write(folder, "eight_channels", withPayload(header(96000, 8), 8 * 2 * 20)) && ok;
    ok = write(folder, "header_only", header(22050, 2)) && ok;
    // 41 bytes: 20 samples and one odd byte.
    ok = write(folder, "odd_trailing_byte", withPayload(header(22050, 2), 41)) && ok;
    // 13 samples over 6 channels: 2 whole frames and one sample of a third.
    ok = write(folder, "incomplete_last_frame", withPayload(header(44100, 6), 2 * 13)) && ok;
    // 72 bytes are 36 samples, which is 12 frames for 3 channels and 4 for 9; 0 channels gives
    // none.
    for (std::uint32_t channels : {0u, 3u, 9u})
        ok = write(folder, "channels_" + std::to_string(channels), withPayload(header(22050, channels), 72)) && ok;
    ok = write(folder, "rate_zero", withPayload(header(0, 2), 40)) && ok;
    ok = write(folder, "huge_rate", withPayload(header(0xFFFFFFFF, 1), 40)) && ok;
    // 0xFFFFFFFF / 4 is 0x3FFFFFFF, and 2 channels of 2 bytes bring it to 0xFFFFFFFC, the largest
    // stereo byte rate that fits 32 bits.
    ok = write(folder, "largest_stereo_byte_rate", withPayload(header(0xFFFFFFFF / 4, 2), 40)) && ok;
    // 1048576 is 2^20, one past what 20 bits hold.
    ok = write(folder, "above_flac_rates", withPayload(header(1048576, 2), 40)) && ok;
    return ok;
}

// tag 0xFFFE: extensible, with subformat the real format's tag.
Bytes formatChunk(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits, std::uint16_t subformat = 0)
{
    Bytes format;
    putU16(format, tag);
    putU16(format, channels);
    // The rate is fixed at 8000 Hz; byte rate and block align follow from channels and bits, so 2
    // channels of 24 bits give a 6-byte block and 48000 bytes a second.
    putU32(format, 8000);
    putU32(format, 8000u * channels * bits / 8);
    putU16(format, static_cast<std::uint16_t>(channels * bits / 8));
    putU16(format, bits);
    if (tag == 0xFFFE) {
        // The extension's size: the 2 + 4 + 2 + 14 bytes written below make 22.
        putU16(format, 22);
        putU16(format, bits);
        putU32(format, 3);
        putU16(format, subformat);
        const unsigned char tail[14] = {0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        format.insert(format.end(), tail, tail + 14);
    }
    return chunk("fmt ", format);
}

// A RIFF WAVE file made of the format chunk, optional chunks before the data, a data chunk of
// dataBytes varied bytes, and optional chunks after it.
Bytes wav(const Bytes& format, std::size_t dataBytes, std::uint32_t announced, const Bytes& before = {},
          const Bytes& after = {})
{
    Bytes bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    bytes.insert(bytes.end(), format.begin(), format.end());
    bytes.insert(bytes.end(), before.begin(), before.end());
    Bytes data = chunk("data", withPayload({}, dataBytes));
    // The data chunk's size field follows its 4-byte id and is set to announced, so it can
    // disagree with the bytes present: 0, 0xFFFFFFFF or 4096 for 64 bytes below.
    setU32(data, 4, announced);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
}

// SFML picks the encoder by the extension and gets 200 frames at 8000 Hz into
// sfml_<channels>ch.<extension>; the result is false only when the file cannot be opened for
// writing.
bool writeEncoded(const fs::path& folder, const std::string& extension, unsigned channels)
{
    const fs::path path = folder / ("sfml_" + std::to_string(channels) + "ch." + extension);
    sf::OutputSoundFile output;
    if (!output.openFromFile(path.string(), 8000, channels))
        return false;
    std::vector<sf::Int16> samples(200 * channels);
    // The values vary from sample to sample and wrap in the cast to 16 bits.
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<sf::Int16>(i * 2311 + 7);
    output.write(samples.data(), samples.size());
    return true;
}

// WAV variants, then files encoded by SFML, into audio_to_data.
bool writeSoundSeeds(const fs::path& folder)
{
    bool ok = true;
    ok = write(folder, "pcm_8", wav(formatChunk(1, 1, 8), 64, 64)) && ok;
    ok = write(folder, "pcm_16_stereo", wav(formatChunk(1, 2, 16), 128, 128)) && ok;
    // 24-bit stereo makes a 6-byte block, so 96 bytes are 16 frames.
    ok = write(folder, "pcm_24", wav(formatChunk(1, 2, 24), 96, 96)) && ok;
    ok = write(folder, "pcm_32", wav(formatChunk(1, 1, 32), 64, 64)) && ok;
    ok = write(folder, "float_32", wav(formatChunk(3, 2, 32), 64, 64, chunk("fact", Bytes(4, 8)))) && ok;
    ok = write(folder, "float_64", wav(formatChunk(3, 1, 64), 64, 64)) && ok;
    // 6 channels of 24 bits make an 18-byte block, so 108 bytes are 6 frames.
    ok = write(folder, "extensible_pcm_24", wav(formatChunk(0xFFFE, 6, 24, 1), 108, 108)) && ok;
    ok = write(folder, "extensible_float", wav(formatChunk(0xFFFE, 4, 32, 3), 128, 128)) && ok;
    // 33 data bytes of 16-bit mono leave an odd byte, with a LIST chunk before the data and a cue
    // chunk after it.
    ok = write(folder, "chunks_around_data",
               wav(formatChunk(1, 1, 16), 33, 33, chunk("LIST", withPayload({}, 7)), chunk("cue ", Bytes(28, 1)))) &&
         ok;
    ok = write(folder, "data_size_zero", wav(formatChunk(1, 2, 16), 64, 0)) && ok;
    ok = write(folder, "data_size_unknown", wav(formatChunk(1, 2, 16), 64, 0xFFFFFFFF)) && ok;
    ok = write(folder, "data_past_the_end", wav(formatChunk(1, 2, 16), 64, 4096)) && ok;
    for (const char* extension : {"wav", "flac", "ogg"})
        for (unsigned channels : {1u, 2u})
            ok = writeEncoded(folder, extension, channels) && ok;
    return ok;
}

}  // namespace

// Returns 2 on a usage error and 1 when any seed cannot be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // The folder name is taken as UTF-8.
    const fs::path root = fs::u8path(argv[1]);
    fs::create_directories(root / "data_to_image");
    fs::create_directories(root / "data_to_audio");
    fs::create_directories(root / "audio_to_data");
    if (!writeImageSeeds(root / "data_to_image") || !writeAudioSeeds(root / "data_to_audio") ||
        !writeSoundSeeds(root / "audio_to_data")) {
        std::fprintf(stderr, "cannot write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
