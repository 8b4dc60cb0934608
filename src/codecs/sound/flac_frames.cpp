/*
 * Rewrites FLAC frames and STREAMINFO at the byte level. renumberFlacFrame copies a
 * fixed-block-size frame with a new UTF-8-like coded frame number, then recomputes the header's
 * CRC-8 and the frame's CRC-16 over the new bytes, so the frame can change length.
 * setFlacStreamInfo patches the frame sizes, the 36-bit total and the MD5 into a STREAMINFO
 * already in memory and leaves its other fields as they were.
 */
#include "flac_frames.hpp"

#include <cstring>

namespace {

// CRC-8 with polynomial 0x07, starting at 0, most significant bit first, one bit at a time.
std::uint8_t crc8(const unsigned char* bytes, std::size_t size)
{
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<std::uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// CRC-16 with the polynomial x^16 + x^15 + x^2 + 1, a byte at a time through a table.
std::uint16_t crc16(const unsigned char* bytes, std::size_t size)
{
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> made{};
        for (unsigned byte = 0; byte < 256; ++byte) {
            std::uint16_t crc = static_cast<std::uint16_t>(byte << 8);
            for (int bit = 0; bit < 8; ++bit)
                crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
            made[byte] = crc;
        }
        return made;
    }();
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < size; ++i)
        crc = static_cast<std::uint16_t>(crc << 8 ^ table[(crc >> 8 ^ bytes[i]) & 0xff]);
    return crc;
}

// The length of the UTF-8-like coded number starting with this byte; 0 when it is no start.
std::size_t codedNumberBytes(unsigned char first)
{
    if (first < 0x80)
        return 1;
    // A lead byte with n leading ones followed by a zero starts an n-byte number: 0xE3 (1110 0011)
    // gives 3. A continuation byte (10xxxxxx) or 0xFF gives 0.
    for (std::size_t bytes = 2; bytes <= 7; ++bytes)
        if ((first & (0xff << (7 - bytes))) == ((0xff << (8 - bytes)) & 0xff))
            return bytes;
    return 0;
}

void putCodedNumber(std::uint64_t number, std::vector<unsigned char>& out)
{
    if (number < 0x80) {
        out.push_back(static_cast<unsigned char>(number));
        return;
    }
    // An n-byte form holds 5n + 1 bits, so 200 takes two bytes: 0xC3 (0xC0 with 200 >> 6 = 3),
    // then 0x88 (0x80 with 200 & 0x3F = 8).
    std::size_t bytes = 2;
    while (bytes < 7 && number >= (std::uint64_t{1} << (5 * bytes + 1)))
        ++bytes;
    const unsigned char lead = static_cast<unsigned char>((0xff << (8 - bytes)) & 0xff);
    out.push_back(static_cast<unsigned char>(lead | (number >> (6 * (bytes - 1)))));
    for (std::size_t i = bytes - 1; i-- > 0;)
        out.push_back(static_cast<unsigned char>(0x80 | ((number >> (6 * i)) & 0x3f)));
}

std::size_t extraHeaderBytes(unsigned char sizeAndRate)
{
    // Block size codes 6 and 7 and sample rate codes 12 to 14 add an 8- or 16-bit field after the
    // frame number, and that field is copied over.
    const unsigned blockCode = sizeAndRate >> 4;
    const unsigned rateCode = sizeAndRate & 0x0f;
    return (blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0) + (rateCode == 12 ? 1 : rateCode == 13 || rateCode == 14 ? 2 : 0);
}

}  // namespace

bool renumberFlacFrame(const unsigned char* frame, std::size_t size, std::uint64_t number,
                       std::vector<unsigned char>& renumbered)
{
    // Sync code with the fixed-block-size bit clear, then the block size and rate, channels and depth.
    if (size < 8 || frame[0] != 0xff || frame[1] != 0xf8)
        return false;
    const std::size_t numberBytes = codedNumberBytes(frame[4]);
    if (numberBytes == 0)
        return false;
    const std::size_t extra = extraHeaderBytes(frame[2]);
    const std::size_t headerEnd = 4 + numberBytes + extra;  // the CRC-8 byte
    // This check leaves room for the CRC-8 byte and the closing CRC-16. With no extra fields and a
    // one-byte number, headerEnd is 5, so a frame needs at least 8 bytes.
    if (headerEnd + 1 + 2 > size)
        return false;
    renumbered.assign(frame, frame + 4);
    putCodedNumber(number, renumbered);
    renumbered.insert(renumbered.end(), frame + 4 + numberBytes, frame + headerEnd);
    renumbered.push_back(crc8(renumbered.data(), renumbered.size()));
    // The old CRC-16 is left off and a new one is computed over the new bytes, high byte first.
    renumbered.insert(renumbered.end(), frame + headerEnd + 1, frame + size - 2);
    const std::uint16_t crc = crc16(renumbered.data(), renumbered.size());
    renumbered.push_back(static_cast<unsigned char>(crc >> 8));
    renumbered.push_back(static_cast<unsigned char>(crc));
    return true;
}

void setFlacStreamInfo(unsigned char* streamStart, std::uint32_t minFrameBytes, std::uint32_t maxFrameBytes,
                       std::uint64_t frameCount, const std::array<unsigned char, 16>& md5)
{
    // Skips "fLaC" and the four-byte metadata block header. The frame sizes are 24-bit big-endian
    // fields, so only their low 24 bits are stored.
    unsigned char* info = streamStart + 8;
    for (int i = 0; i < 3; ++i) {
        info[4 + i] = static_cast<unsigned char>(minFrameBytes >> (16 - 8 * i));
        info[7 + i] = static_cast<unsigned char>(maxFrameBytes >> (16 - 8 * i));
    }
    // The 36-bit total shares its first byte with the sample depth's last bits.
    info[13] = static_cast<unsigned char>((info[13] & 0xf0) | ((frameCount >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = static_cast<unsigned char>(frameCount >> (24 - 8 * i));
    std::memcpy(info + 18, md5.data(), md5.size());
}
