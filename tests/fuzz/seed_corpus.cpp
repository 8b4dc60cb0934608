// Writes the fuzz targets' seed corpora: valid small data files of each kind and the edge cases
// of their headers, one file each, into <folder>/data_to_image and <folder>/data_to_audio.

#include "data_file_oracle.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

void putU32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<unsigned char>(value >> shift));
}

Bytes header(std::uint32_t first, std::uint32_t second)
{
    Bytes bytes;
    putU32(bytes, first);
    putU32(bytes, second);
    return bytes;
}

Bytes withPayload(Bytes bytes, std::size_t payloadBytes)
{
    for (std::size_t i = 0; i < payloadBytes; ++i)
        bytes.push_back(static_cast<unsigned char>(i * 37 + 11));
    return bytes;
}

bool write(const fs::path& folder, const std::string& name, const Bytes& bytes)
{
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool writeShortFiles(const fs::path& folder, const Bytes& valid)
{
    bool ok = true;
    for (std::size_t length = 0; length < 8; ++length)
        ok = write(folder, "short_" + std::to_string(length), Bytes(valid.begin(), valid.begin() + length)) && ok;
    return ok;
}

bool writeImageSeeds(const fs::path& folder)
{
    const Bytes valid = withPayload(header(9, 7), 9 * 7 * 4);
    bool ok = writeShortFiles(folder, valid);
    ok = write(folder, "valid_9x7", valid) && ok;
    ok = write(folder, "valid_1x1", withPayload(header(1, 1), 4)) && ok;
    ok = write(folder, "odd_trailing_byte", withPayload(header(9, 7), 9 * 7 * 4 + 1)) && ok;
    ok = write(folder, "cut_in_the_pixels", withPayload(header(9, 7), 9 * 7 * 2 + 3)) && ok;
    ok = write(folder, "zero_width", withPayload(header(0, 7), 16)) && ok;
    ok = write(folder, "zero_height", withPayload(header(9, 0), 16)) && ok;
    ok = write(folder, "huge_header", header(0xFFFFFFFF, 0xFFFFFFFF)) && ok;
    ok = write(folder, "one_past_the_limit", header(0x40000000, 1)) && ok;
    ok = write(folder, "product_wraps_32_bits", header(0x10000, 0x10001)) && ok;
    ok = write(folder, "too_wide_for_16_bits", withPayload(header(70000, 1), 64)) && ok;
    ok = write(folder, "past_the_jpeg_limit", withPayload(header(65501, 1), 64)) && ok;
    return ok;
}

bool writeAudioSeeds(const fs::path& folder)
{
    const Bytes valid = withPayload(header(22050, 2), 300 * 2 * 2);
    bool ok = writeShortFiles(folder, valid);
    ok = write(folder, "stereo_300_frames", valid) && ok;
    ok = write(folder, "mono_8000", withPayload(header(8000, 1), 200)) && ok;
    ok = write(folder, "six_channels", withPayload(header(48000, 6), 6 * 2 * 20)) && ok;
    ok = write(folder, "eight_channels", withPayload(header(96000, 8), 8 * 2 * 20)) && ok;
    ok = write(folder, "header_only", header(22050, 2)) && ok;
    ok = write(folder, "odd_trailing_byte", withPayload(header(22050, 2), 41)) && ok;
    ok = write(folder, "incomplete_last_frame", withPayload(header(44100, 6), 2 * 13)) && ok;
    for (std::uint32_t channels : {0u, 3u, 9u})
        ok = write(folder, "channels_" + std::to_string(channels), withPayload(header(22050, channels), 72)) && ok;
    ok = write(folder, "rate_zero", withPayload(header(0, 2), 40)) && ok;
    ok = write(folder, "huge_rate", withPayload(header(0xFFFFFFFF, 1), 40)) && ok;
    ok = write(folder, "largest_stereo_byte_rate", withPayload(header(0xFFFFFFFF / 4, 2), 40)) && ok;
    ok = write(folder, "above_flac_rates", withPayload(header(1048576, 2), 40)) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const fs::path root = fs::u8path(argv[1]);
    fs::create_directories(root / "data_to_image");
    fs::create_directories(root / "data_to_audio");
    if (!writeImageSeeds(root / "data_to_image") || !writeAudioSeeds(root / "data_to_audio")) {
        std::fprintf(stderr, "cannot write the seeds under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
