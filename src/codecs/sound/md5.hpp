#pragma once
// MD5 (RFC 1321), as FLAC's STREAMINFO carries one over a stream's samples: fed in pieces of any
// size, in order.

#include <array>
#include <cstddef>
#include <cstdint>

class Md5 {
public:
    void add(const void* bytes, std::size_t count);
    std::array<unsigned char, 16> finish();

private:
    void addBlock(const unsigned char* block);

    std::uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::uint64_t length_ = 0;
    unsigned char pending_[64] = {};
    std::size_t pendingCount_ = 0;
};
