/*
 * Builds the damaged copies of a valid file that the hostile-input tests feed to the converters.
 * damagedPositions picks the byte indices to damage, mutationsAt makes the twelve copies for one
 * index, and allMutations joins them across all positions while dropping any copy equal to the
 * original. hugeSizeFields overwrites whole 32-bit size fields instead of single bytes. Each copy
 * is a complete Bytes of its own, named for the failure message.
 */
#include "mutations.hpp"

#include <cstdint>

std::vector<std::size_t> damagedPositions(std::size_t fileSize, std::size_t headerBytes, std::size_t stride)
{
    std::vector<std::size_t> positions;
    for (std::size_t position = 0; position < fileSize; ++position) {
        // Example: fileSize 100, headerBytes 64, stride 29 gives 0 to 63, then 64 and 93, then 99
        // as the last byte even though the stride misses it. The subtraction is only reached once
        // position >= headerBytes, so it cannot wrap.
        if (position < headerBytes || (position - headerBytes) % stride == 0 || position + 1 == fileSize)
            positions.push_back(position);
    }
    return positions;
}

std::vector<Mutation> mutationsAt(const Bytes& original, std::size_t position)
{
    const std::string at = " at " + std::to_string(position);
    std::vector<Mutation> mutations;
    // Each damage copies the whole original, so the twelve results do not share bytes.
    const auto changed = [&](const std::string& what, unsigned char value) {
        Bytes bytes = original;
        bytes[position] = value;
        mutations.push_back({what + at, bytes});
    };
    // position must lie inside original; operator[] does not check it.
    const unsigned char byte = original[position];
    changed("inverted", static_cast<unsigned char>(byte ^ 0xFF));
    for (int bit = 0; bit < 8; ++bit)
        changed("bit " + std::to_string(bit) + " flipped", static_cast<unsigned char>(byte ^ (1u << bit)));
    changed("zeroed", 0x00);
    changed("set to 0xFF", 0xFF);
    // The cut keeps only the bytes before position, so a cut at 0 is an empty file.
    mutations.push_back({"cut" + at, Bytes(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(position))});
    return mutations;
}

std::vector<Mutation> allMutations(const Bytes& original, const std::vector<std::size_t>& positions)
{
    std::vector<Mutation> all;
    for (std::size_t position : positions) {
        for (Mutation& mutation : mutationsAt(original, position)) {
            // Only zeroing a 0x00 byte or setting a 0xFF byte to 0xFF can match the original; the
            // inversion, the bit flips and the cut always differ.
            if (mutation.bytes != original)
                all.push_back(std::move(mutation));
        }
    }
    return all;
}

std::vector<Mutation> hugeSizeFields(const Bytes& original, const std::vector<std::size_t>& offsets)
{
    std::vector<Mutation> mutations;
    for (std::size_t offset : offsets) {
        for (std::uint32_t size : {0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 0x7FFFFFFFu, 0x00FFFFFFu}) {
            Bytes bytes = original;
            // Lowest byte first, as a little-endian field; at() throws std::out_of_range when
            // offset + 4 runs past the file.
            for (int i = 0; i < 4; ++i)
                bytes.at(offset + i) = static_cast<unsigned char>(size >> (8 * i));
            mutations.push_back({"size " + std::to_string(size) + " at " + std::to_string(offset), bytes});
        }
    }
    return mutations;
}
