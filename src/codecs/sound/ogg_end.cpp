#include "ogg_end.hpp"

#include "io/open_file.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::size_t kLongestPage = kPageHeaderBytes + 255 + 255 * 255;
constexpr unsigned char kEndOfStream = 0x04;

// Ogg's CRC-32: polynomial 0x04C11DB7, not reflected, starting at 0, over the page with its own
// checksum field zeroed.
std::uint32_t pageCrc(const unsigned char* page, std::size_t bytes)
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            entries[i] = r;
        }
        return entries;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const unsigned char byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

// The length of the whole page starting at page, or nothing when it is not one.
std::optional<std::size_t> wholePageAt(const unsigned char* page, std::size_t available)
{
    if (available < kPageHeaderBytes || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0)
        return std::nullopt;
    const std::size_t segments = page[26];
    if (available < kPageHeaderBytes + segments)
        return std::nullopt;
    std::size_t bytes = kPageHeaderBytes + segments;
    for (std::size_t i = 0; i < segments; ++i)
        bytes += page[kPageHeaderBytes + i];
    if (bytes > available)
        return std::nullopt;
    const std::uint32_t stored = std::uint32_t{page[22]} | std::uint32_t{page[23]} << 8 |
                                 std::uint32_t{page[24]} << 16 | std::uint32_t{page[25]} << 24;
    if (pageCrc(page, bytes) != stored)
        return std::nullopt;
    return bytes;
}

}  // namespace

bool oggEndsWithStreamEnd(std::FILE* file)
{
    const std::optional<std::uint64_t> length = fileLength(file);
    bool ends = false;
    if (length) {
        const std::size_t tail = static_cast<std::size_t>(std::min<std::uint64_t>(*length, kLongestPage));
        std::vector<unsigned char> bytes(tail);
        if (seekFile(file, *length - tail) && readExactly(file, bytes.data(), tail)) {
            // The last whole page is found from the end backwards; a page the cut split is passed over.
            for (std::size_t at = tail >= kPageHeaderBytes ? tail - kPageHeaderBytes + 1 : 0; at-- > 0;) {
                if (wholePageAt(bytes.data() + at, tail - at)) {
                    ends = (bytes[at + 5] & kEndOfStream) != 0;
                    break;
                }
            }
        }
    }
    std::rewind(file);
    return ends;
}
