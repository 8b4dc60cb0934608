#pragma once
// Little-endian fields of the files our codecs read and write, byte by byte whatever the host.

#include <cstdint>

inline void storeU16le(unsigned char* out, std::uint32_t value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

inline void storeU32le(unsigned char* out, std::uint32_t value)
{
    storeU16le(out, value);
    storeU16le(out + 2, value >> 16);
}

inline std::uint16_t loadU16le(const unsigned char* in)
{
    return static_cast<std::uint16_t>(in[0] | in[1] << 8);
}

inline std::uint32_t loadU32le(const unsigned char* in)
{
    return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
           static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}
