// BMP, a reader of our own: 1, 4 and 8-bit palettes, 16, 24 and 32-bit pixels with or without
// bit fields, RLE4 and RLE8. Rows stream in file order, bottom-up files included. Colours follow
// Pillow: 32-bit pixels without an alpha mask are opaque; n-bit fields scale as v * 255 / (2^n - 1).

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The 14-byte file header holds the pixel data offset at byte 10; the info header follows it, and
// its first 4 bytes give its own size.
constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::uint32_t kCoreHeaderBytes = 12;
constexpr std::uint32_t kOs2HeaderBytes = 64;
// Values of the compression field; any other value is refused, and so are 3 and 6 at bit depths
// other than 16 or 32.
enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// An RLE code pair paints at most 255 pixels; "end of line", "delta" and "end of bitmap" leave
// the rest at palette entry 0. The declared size is held to what a file of this length could
// reasonably describe, so a damaged size field cannot turn a few bytes into a huge image.
constexpr std::uint64_t kRlePixelsPerByte = 1024;

// One colour channel of a bit-field pixel: shift counts the zero bits below the mask and maximum
// is the mask moved down by them, so 0x7C00 gives shift 10 and maximum 31.
struct Field {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t maximum = 0;

    explicit Field(std::uint32_t m = 0) : mask(m)
    {
        if (!mask)
            return;
        while (!((mask >> shift) & 1))
            ++shift;
        maximum = mask >> shift;
    }
    // Scales the channel to 0-255 in 64-bit arithmetic: with maximum 31, a value of 16 gives 16 *
    // 255 / 31 = 131. A zero mask would divide by zero, so it is only called for channels that
    // have a mask.
    unsigned char of(std::uint32_t pixel) const
    {
        return static_cast<unsigned char>(std::uint64_t((pixel & mask) >> shift) * 255 / maximum);
    }
};

// Everything readHeader finds out, used unchanged by both pixel decoders.
struct Bmp {
    std::uint32_t dataOffset = 0;
    // 12 marks the core header, with 16-bit sizes and 3-byte palette entries.
    std::uint32_t headerBytes = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;
    unsigned bits = 0;
    std::uint32_t compression = kRgb;
    // 0 means the whole palette of 2^bits entries.
    std::uint32_t coloursUsed = 0;
    Field red, green, blue, alpha;
    std::vector<unsigned char> palette;  // RGBA entries
};

DecodeResult readHeader(std::FILE* file, Bmp& bmp)
{
    // Room for the file header and the largest info header of 124 bytes; the first read takes the
    // file header plus the 4-byte size that opens the info header.
    unsigned char head[kFileHeaderBytes + 124] = {};
    if (!readExactly(file, head, kFileHeaderBytes + 4))
        return DecodeResult::NotDecodable;
    bmp.dataOffset = getU32le(head + 10);
    bmp.headerBytes = getU32le(head + 14);
    // Keeps the second read inside the buffer.
    if (bmp.headerBytes < kCoreHeaderBytes || bmp.headerBytes > 124)
        return DecodeResult::NotDecodable;
    if (!readExactly(file, head + kFileHeaderBytes + 4, bmp.headerBytes - 4))
        return DecodeResult::NotDecodable;
    const unsigned char* info = head + kFileHeaderBytes;
    std::int64_t height = 0;
    if (bmp.headerBytes == kCoreHeaderBytes) {
        bmp.width = getU16le(info + 4);
        height = getU16le(info + 6);
        bmp.bits = getU16le(info + 10);
    } else {
        // Headers longer than 12 but shorter than 40 bytes are refused.
        if (bmp.headerBytes < 40)
            return DecodeResult::NotDecodable;
        const auto signedWidth = static_cast<std::int32_t>(getU32le(info + 4));
        // A negative height marks a top-down file; it is held in 64 bits so negating the smallest
        // 32-bit value cannot overflow.
        height = static_cast<std::int32_t>(getU32le(info + 8));
        bmp.bits = getU16le(info + 14);
        bmp.compression = getU32le(info + 16);
        bmp.coloursUsed = getU32le(info + 32);
        if (signedWidth <= 0)
            return DecodeResult::NotDecodable;
        bmp.width = static_cast<std::uint32_t>(signedWidth);
    }
    bmp.topDown = height < 0;
    bmp.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
    if (bmp.width == 0 || bmp.height == 0)
        return DecodeResult::NotDecodable;
    // Checked before anything sized by width or height is allocated.
    if (!fitsImageLimits(bmp.width, bmp.height))
        return DecodeResult::TooLarge;

    // Refuses a 64-byte header with compression 3 or above, and any RLE file that is top-down or
    // whose depth is not 8 for RLE8 or 4 for RLE4.
    const bool os2Huffman = bmp.headerBytes == kOs2HeaderBytes && bmp.compression >= kBitFields;
    const bool rle = bmp.compression == kRle8 || bmp.compression == kRle4;
    if (os2Huffman || (rle && (bmp.topDown || bmp.bits != (bmp.compression == kRle8 ? 8u : 4u))))
        return DecodeResult::NotDecodable;
    if (bmp.compression == kRgb) {
        if (bmp.bits == 16) {
            // 16-bit pixels without fields are 5-5-5, with the top bit unused.
            bmp.red = Field(0x7C00), bmp.green = Field(0x03E0), bmp.blue = Field(0x001F);
        } else if (bmp.bits == 24 || bmp.bits == 32) {
            // Blue, green and red run from the lowest byte up; alpha keeps no mask, so 32-bit
            // pixels come out opaque.
            bmp.red = Field(0xFF0000), bmp.green = Field(0xFF00), bmp.blue = Field(0xFF);
        } else if (bmp.bits != 1 && bmp.bits != 4 && bmp.bits != 8) {
            return DecodeResult::NotDecodable;
        }
    } else if (bmp.compression == kBitFields || bmp.compression == kAlphaBitFields) {
        if (bmp.bits != 16 && bmp.bits != 32)
            return DecodeResult::NotDecodable;
        // Version 1 headers keep the masks after them, later versions inside.
        unsigned char masks[16] = {};
        // Headers of 52 bytes or more hold the red, green and blue masks at offset 40, plus an
        // alpha mask from 56 bytes. Shorter headers read the masks from the file right after the
        // header, with alpha only for compression 6. A mask not given stays 0, which leaves alpha
        // opaque.
        if (bmp.headerBytes >= 52) {
            std::memcpy(masks, info + 40, bmp.headerBytes >= 56 ? 16 : 12);
        } else if (!readExactly(file, masks, bmp.compression == kAlphaBitFields ? 16 : 12)) {
            return DecodeResult::NotDecodable;
        }
        bmp.red = Field(getU32le(masks)), bmp.green = Field(getU32le(masks + 4)), bmp.blue = Field(getU32le(masks + 8));
        bmp.alpha = Field(getU32le(masks + 12));
        // Field::of divides by the maximum, so red, green and blue must each have a mask.
        if (!bmp.red.mask || !bmp.green.mask || !bmp.blue.mask)
            return DecodeResult::NotDecodable;
    } else if (!rle) {
        return DecodeResult::NotDecodable;
    }

    // The palette is read from just after the header and any masks; RLE files always take this
    // path, with 4 or 8 bits.
    if (bmp.bits <= 8) {
        const std::uint32_t most = 1u << bmp.bits;
        // A coloursUsed of 0, or of more than 2^bits, means all 2^bits entries.
        const std::uint32_t count = bmp.coloursUsed == 0 || bmp.coloursUsed > most ? most : bmp.coloursUsed;
        const unsigned entryBytes = bmp.headerBytes == kCoreHeaderBytes ? 3 : 4;
        std::vector<unsigned char> entries(std::size_t{count} * entryBytes);
        // A palette cut short by the pixel data leaves its missing entries black, as Pillow does.
        const std::size_t got = std::fread(entries.data(), 1, entries.size(), file);
        // The palette always holds 2^bits entries, so any index a pixel can carry is in range.
        // Stored BGR entries, with a fourth byte that is ignored except in core headers, become
        // RGBA with alpha 255. For example, 8 bits with coloursUsed 2 reads 8 bytes and leaves
        // entries 2 to 255 black.
        bmp.palette.assign(std::size_t{most} * 4, 0);
        for (std::size_t i = 0; i < most; ++i)
            bmp.palette[i * 4 + 3] = 255;
        for (std::size_t i = 0; (i + 1) * entryBytes <= got; ++i) {
            bmp.palette[i * 4] = entries[i * entryBytes + 2];
            bmp.palette[i * 4 + 1] = entries[i * entryBytes + 1];
            bmp.palette[i * 4 + 2] = entries[i * entryBytes];
        }
    }
    return DecodeResult::Decoded;
}

// Maps the n-th row in file order to its image row: a bottom-up file starts at height - 1.
std::uint32_t rowIndex(const Bmp& bmp, std::uint32_t fileRow)
{
    return bmp.topDown ? fileRow : bmp.height - 1 - fileRow;
}

void paintRow(const Bmp& bmp, const unsigned char* in, unsigned char* out)
{
    for (std::uint32_t x = 0; x < bmp.width; ++x, out += 4) {
        if (bmp.bits <= 8) {
            // Pixels of 1, 4 or 8 bits pack from the high bits of each byte: at 4 bits, x = 3 is
            // the low nibble of byte 1 (shift 8 - 4 * 2 = 0).
            const unsigned perByte = 8 / bmp.bits;
            const unsigned shift = 8 - bmp.bits * (x % perByte + 1);
            const unsigned index = (in[x / perByte] >> shift) & ((1u << bmp.bits) - 1);
            std::memcpy(out, &bmp.palette[index * 4], 4);
            continue;
        }
        std::uint32_t pixel = 0;
        if (bmp.bits == 16)
            pixel = getU16le(in + x * 2);
        else if (bmp.bits == 24)
            pixel = in[x * 3] | (in[x * 3 + 1] << 8) | (in[x * 3 + 2] << 16);
        else
            pixel = getU32le(in + x * 4);
        out[0] = bmp.red.of(pixel);
        out[1] = bmp.green.of(pixel);
        out[2] = bmp.blue.of(pixel);
        out[3] = bmp.alpha.mask ? bmp.alpha.of(pixel) : 255;
    }
}

DecodeResult decodeUncompressed(std::FILE* file, const Bmp& bmp, ImageRowSink& sink)
{
    // Rows pad to a multiple of 4 bytes: 3 pixels at 24 bits take (72 + 31) / 32 * 4 = 12 bytes.
    const std::uint64_t stride = (std::uint64_t{bmp.width} * bmp.bits + 31) / 32 * 4;
    const std::optional<std::uint64_t> size = fileLength(file);
    // All the pixel data must fit in the file before the sink is started, so a file known to be
    // short delivers no rows; the sum is computed in 64 bits.
    if (!size || *size < bmp.dataOffset + stride * bmp.height)
        return DecodeResult::NotDecodable;
    std::vector<unsigned char> in(stride);
    std::vector<unsigned char> out(std::size_t{bmp.width} * 4);
    if (!sink.start(bmp.width, bmp.height))
        return DecodeResult::Stopped;
    for (std::uint32_t fileRow = 0; fileRow < bmp.height; ++fileRow) {
        // A read that fails after start still ends as NotDecodable, with the earlier rows already
        // delivered.
        if (!readExactly(file, in.data(), in.size()))
            return DecodeResult::NotDecodable;
        paintRow(bmp, in.data(), out.data());
        if (!sink.putRow(rowIndex(bmp, fileRow), out.data()))
            return DecodeResult::Stopped;
    }
    return DecodeResult::Decoded;
}

// Pixels run on from row to row as one sequence, the way Pillow reads them: an absolute run
// may carry on into the next row, while an encoded run stops at the end of its row, however far
// the column count has gone past it. A row is delivered once the sequence has passed it; the
// pixels no code reaches are palette entry 0.
class RleRows {
public:
    // total_ is the pixel count. indices_ holds the palette indices of the row under position_,
    // which are zero until painted.
    RleRows(const Bmp& bmp, ImageRowSink& sink)
        : bmp_(bmp), sink_(sink), total_(std::uint64_t{bmp.width} * bmp.height), indices_(bmp.width, 0),
          rgba_(std::size_t{bmp.width} * 4)
    {
    }

    // True once every row has been delivered.
    bool full() const { return position_ >= total_; }
    std::uint32_t width() const { return bmp_.width; }
    // Counts the pixels painted since the last end of line or delta. paint never wraps it, so it
    // can pass width, and rleStep uses it to clamp encoded runs.
    std::uint64_t column() const { return column_; }

    bool paint(unsigned index)
    {
        // position_ % width is the column of the linear position, so an absolute run that passes
        // the row end writes into the next row once moveTo has delivered this one.
        indices_[position_ % bmp_.width] = static_cast<unsigned char>(index);
        ++column_;
        return moveTo(position_ + 1);
    }

    bool endLine()
    {
        column_ = 0;
        const std::uint64_t intoRow = position_ % bmp_.width;
        // Moves to the start of the next row and delivers this one; with width 10, position 23
        // moves to 30. At a row start nothing moves, so a row that was just filled exactly is not
        // skipped as well.
        return intoRow == 0 || moveTo(position_ + (bmp_.width - intoRow));
    }

    bool delta(unsigned right, unsigned up)
    {
        // right and up add to the linear position; moving forward through file rows goes up the
        // image in a bottom-up file.
        if (!moveTo(position_ + right + std::uint64_t{up} * bmp_.width))
            return false;
        column_ = position_ % bmp_.width;
        return true;
    }

    // Delivers every row not yet delivered, with unpainted pixels as palette entry 0.
    bool endImage() { return moveTo(total_); }

private:
    // Delivers every row the sequence passes on its way to the new position.
    bool moveTo(std::uint64_t position)
    {
        // Clamping to total_ means no row past the last is delivered. Each pass turns the current
        // row into RGBA, clears its indices for the next row and jumps to that row's start; with
        // width 10, moving from 23 to 35 delivers row 2 and stops at 35.
        position = std::min(position, total_);
        while (position / bmp_.width > position_ / bmp_.width) {
            const std::uint64_t rowEnd = (position_ / bmp_.width + 1) * bmp_.width;
            unsigned char* out = rgba_.data();
            for (std::uint32_t x = 0; x < bmp_.width; ++x, out += 4)
                std::memcpy(out, &bmp_.palette[indices_[x] * 4], 4);
            std::fill(indices_.begin(), indices_.end(), 0);
            if (!sink_.putRow(rowIndex(bmp_, static_cast<std::uint32_t>(position_ / bmp_.width)), rgba_.data()))
                return false;
            position_ = rowEnd;
        }
        // Keeps the position from ever going back.
        position_ = std::max(position_, position);
        return true;
    }

    const Bmp& bmp_;
    ImageRowSink& sink_;
    std::uint64_t total_;
    std::vector<unsigned char> indices_;
    std::vector<unsigned char> rgba_;
    std::uint64_t position_ = 0;
    std::uint64_t column_ = 0;
};

enum class RleStep { Going, Ended, Damaged, Stopped };

RleStep afterCode(bool ok, const RleRows& rows)
{
    // Gives Stopped when the sink refused a row, and Ended once the image is full.
    return !ok ? RleStep::Stopped : rows.full() ? RleStep::Ended : RleStep::Going;
}

RleStep rleStep(std::FILE* file, bool rle4, RleRows& rows)
{
    unsigned char code[2];
    if (!readExactly(file, code, 2))
        return RleStep::Damaged;
    if (code[0] > 0) {
        // An encoded run paints only up to the row end counted by column(), and nothing once
        // column() has reached width: with width 10 and column 8, a run of 5 paints 2 pixels. RLE4
        // runs alternate the high and low nibble of the second byte.
        const std::uint64_t room = rows.column() < rows.width() ? rows.width() - rows.column() : 0;
        const unsigned count = static_cast<unsigned>(std::min<std::uint64_t>(code[0], room));
        bool ok = true;
        for (unsigned i = 0; i < count && ok && !rows.full(); ++i)
            ok = rows.paint(rle4 ? (i % 2 == 0 ? code[1] >> 4 : code[1] & 15) : code[1]);
        return afterCode(ok, rows);
    }
    switch (code[1]) {
    // Codes 0 0, 0 1 and 0 2 are end of line, end of bitmap, and a delta whose right and up values
    // come from the next two bytes.
    case 0: return afterCode(rows.endLine(), rows);
    case 1: return afterCode(rows.endImage(), rows);
    case 2: {
        unsigned char delta[2];
        if (!readExactly(file, delta, 2))
            return RleStep::Damaged;
        return afterCode(rows.delta(delta[0], delta[1]), rows);
    }
    default: {
        // Codes 0 3 to 0 255 are absolute runs of that many pixels, two per byte in RLE4. A run of
        // 5 takes 3 bytes plus 1 byte of padding, and the largest run reads 256 bytes, the size of
        // run.
        const unsigned count = code[1];
        const unsigned bytes = rle4 ? (count + 1) / 2 : count;
        // Absolute runs are padded to a 16-bit boundary.
        unsigned char run[256];
        if (!readExactly(file, run, bytes + (bytes & 1)))
            return RleStep::Damaged;
        bool ok = true;
        for (unsigned i = 0; i < count && ok && !rows.full(); ++i)
            ok = rows.paint(rle4 ? (i % 2 == 0 ? run[i / 2] >> 4 : run[i / 2] & 15) : run[i]);
        return afterCode(ok, rows);
    }
    }
}

DecodeResult decodeRle(std::FILE* file, const Bmp& bmp, ImageRowSink& sink)
{
    const std::optional<std::uint64_t> size = fileLength(file);
    // Holds the declared size to 1024 pixels per file byte, so a 1000-byte file may declare up to
    // 1,024,000 pixels.
    if (!size || std::uint64_t{bmp.width} * bmp.height > *size * kRlePixelsPerByte)
        return DecodeResult::NotDecodable;
    if (!sink.start(bmp.width, bmp.height))
        return DecodeResult::Stopped;
    RleRows rows(bmp, sink);
    // A file that runs out before end of bitmap or a full image ends as NotDecodable, possibly
    // after rows have already been delivered.
    for (;;) {
        switch (rleStep(file, bmp.compression == kRle4, rows)) {
        case RleStep::Going: break;
        case RleStep::Ended: return DecodeResult::Decoded;
        case RleStep::Damaged: return DecodeResult::NotDecodable;
        case RleStep::Stopped: return DecodeResult::Stopped;
        }
    }
}

}  // namespace

bool sniffBmp(const unsigned char* head, std::size_t size)
{
    // Needs the file header and the info header size, and takes only the listed header sizes,
    // although readHeader itself accepts any other size from 40 to 124 bytes.
    if (size < kFileHeaderBytes + 4 || head[0] != 'B' || head[1] != 'M')
        return false;
    const std::uint32_t headerBytes = getU32le(head + 14);
    return headerBytes == 12 || headerBytes == 40 || headerBytes == 52 || headerBytes == 56 ||
           headerBytes == 64 || headerBytes == 108 || headerBytes == 124;
}

DecodeResult decodeBmp(std::FILE* file, ImageRowSink& sink)
{
    Bmp bmp;
    const DecodeResult header = readHeader(file, bmp);
    if (header != DecodeResult::Decoded)
        return header;
    // readHeader leaves the file after the masks or palette, while the pixels start at dataOffset.
    if (!seekFile(file, bmp.dataOffset))
        return DecodeResult::NotDecodable;
    return bmp.compression == kRle8 || bmp.compression == kRle4 ? decodeRle(file, bmp, sink)
                                                                  : decodeUncompressed(file, bmp, sink);
}
