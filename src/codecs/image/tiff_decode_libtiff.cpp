// TIFF through libtiff: the first image of the file, read a strip or a row of tiles at a time and
// turned into RGBA rows here, with Pillow's rules: 16-bit samples keep their top 8 bits, grey of
// fewer bits is scaled to 0..255, palette colours keep the top 8 bits of their 16, associated
// alpha is un-premultiplied as Pillow's convert("RGBA") does, an unspecified extra sample is not
// alpha. The orientation tag is applied: the first four stream (upside down ones from the bottom
// row up), the four that swap the sides are gathered whole.

#include "decoded_image.hpp"
#include "image_decoders.hpp"

#include "tiff_client_libtiff.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

// What the first image's tags say, in the forms we read.
struct Layout {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint16_t bits = 1;
    std::uint16_t samples = 1;
    std::uint16_t photometric = 0;
    std::uint16_t orientation = ORIENTATION_TOPLEFT;
    bool palette = false;
    bool grey = false;
    bool whiteIsZero = false;
    bool alpha = false;
    bool associated = false;
    const std::uint16_t* map[3] = {};
};

bool readLayout(TIFF* tiff, Layout& layout)
{
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    std::uint16_t format = SAMPLEFORMAT_UINT;
    std::uint16_t compression = COMPRESSION_NONE;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &layout.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &layout.height) ||
        !TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &layout.photometric))
        return false;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &layout.orientation);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (planar != PLANARCONFIG_CONTIG || format != SAMPLEFORMAT_UINT)
        return false;
    if (layout.orientation < ORIENTATION_TOPLEFT || layout.orientation > ORIENTATION_LEFTBOT)
        layout.orientation = ORIENTATION_TOPLEFT;

    unsigned colours = 0;
    switch (layout.photometric) {
    case PHOTOMETRIC_MINISWHITE:
        layout.whiteIsZero = true;
        [[fallthrough]];
    case PHOTOMETRIC_MINISBLACK:
        layout.grey = true;
        colours = 1;
        break;
    case PHOTOMETRIC_PALETTE:
        layout.palette = true;
        colours = 1;
        if (layout.bits > 8 || !TIFFGetField(tiff, TIFFTAG_COLORMAP, &layout.map[0], &layout.map[1], &layout.map[2]))
            return false;
        break;
    case PHOTOMETRIC_YCBCR:
        // Only inside JPEG, whose codec hands the pixels out as RGB when asked.
        if (compression != COMPRESSION_JPEG || !TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB))
            return false;
        [[fallthrough]];
    case PHOTOMETRIC_RGB:
        colours = 3;
        break;
    default:
        return false;
    }
    const bool smallGrey = layout.grey || layout.palette;
    if (!(layout.bits == 8 || layout.bits == 16 || (smallGrey && (layout.bits == 1 || layout.bits == 2 || layout.bits == 4))))
        return false;
    if (layout.samples < colours || (layout.palette && layout.samples != 1))
        return false;
    std::uint16_t extraCount = 0;
    std::uint16_t* extras = nullptr;
    if (layout.samples > colours && TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras) && extraCount > 0) {
        layout.alpha = extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA;
        layout.associated = extras[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return true;
}

// One stored row of samples to RGBA.
class RowConverter {
public:
    explicit RowConverter(const Layout& layout) : layout_(layout), maxSmall_((1u << layout.bits) - 1) {}

    void convert(const unsigned char* row, unsigned char* rgba) const
    {
        if (layout_.bits == 8 && !layout_.grey && !layout_.palette && !layout_.associated) {
            convertRgb8(row, rgba);
            return;
        }
        const unsigned samples = layout_.samples;
        for (std::uint32_t x = 0; x < layout_.width; ++x, rgba += 4) {
            const std::size_t first = std::size_t{x} * samples;
            if (layout_.palette) {
                const unsigned index = sample(row, first);
                for (int c = 0; c < 3; ++c)
                    rgba[c] = static_cast<unsigned char>(layout_.map[c][index] >> 8);
            } else if (layout_.grey) {
                const unsigned grey = scaled(sample(row, first));
                rgba[0] = rgba[1] = rgba[2] = static_cast<unsigned char>(layout_.whiteIsZero ? 255 - grey : grey);
            } else {
                for (unsigned c = 0; c < 3; ++c)
                    rgba[c] = static_cast<unsigned char>(scaled(sample(row, first + c)));
            }
            const unsigned colours = layout_.grey || layout_.palette ? 1 : 3;
            rgba[3] = layout_.alpha ? static_cast<unsigned char>(scaled(sample(row, first + colours))) : 255;
            if (layout_.associated && rgba[3] != 0 && rgba[3] != 255) {
                for (int c = 0; c < 3; ++c)
                    rgba[c] = static_cast<unsigned char>(std::min(255u, 255u * rgba[c] / rgba[3]));
            }
        }
    }

private:
    // 8-bit RGB and RGBA, the commonest TIFFs, without the general path's per-sample choices: it
    // cut the time of reading an 8192² Deflate RGB file by about a quarter.
    void convertRgb8(const unsigned char* row, unsigned char* rgba) const
    {
        const std::size_t samples = layout_.samples;
        for (std::uint32_t x = 0; x < layout_.width; ++x, row += samples, rgba += 4) {
            rgba[0] = row[0];
            rgba[1] = row[1];
            rgba[2] = row[2];
            rgba[3] = layout_.alpha ? row[3] : 255;
        }
    }

    unsigned sample(const unsigned char* row, std::size_t index) const
    {
        switch (layout_.bits) {
        case 8: return row[index];
        case 16: {
            std::uint16_t value;  // in the host's order: libtiff swaps the bytes
            std::memcpy(&value, row + index * 2, 2);
            return value;
        }
        default: {
            const std::size_t bit = index * layout_.bits;
            return (row[bit / 8] >> (8 - layout_.bits - bit % 8)) & maxSmall_;
        }
        }
    }

    unsigned scaled(unsigned value) const
    {
        if (layout_.bits == 16)
            return value >> 8;
        if (layout_.bits < 8)
            return value * 255 / maxSmall_;
        return value;
    }

    const Layout& layout_;
    unsigned maxSmall_;
};

// A row's or a tile's bytes, not cleared: libtiff fills them, and a read it did not finish (or
// finished by making up what the file lacks) is never passed on.
using Buffer = std::unique_ptr<unsigned char[]>;

Buffer allocate(std::uint64_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max())
        return nullptr;
    return Buffer(new (std::nothrow) unsigned char[static_cast<std::size_t>(bytes)]);
}

// Each stored row in RGBA, which the callee may change in place.
using StoredRow = std::function<bool(std::uint32_t y, unsigned char* rgba)>;

// What the row readers share: libtiff's handle, and whether it has warned or failed since the
// pixels began (openTiff's flag).
struct Reading {
    TIFF* tiff;
    const Layout& layout;
    const bool& heard;
};

// A strip up to this size is decoded whole, the fastest way (libtiff's Deflate then goes through
// libdeflate, twice as fast as zlib a row at a time); a larger one a row at a time, so that one
// that ends early (or the JPEG inside it) stops at the row where it ends, with a row in memory
// however many the strip claims.
constexpr std::uint64_t kLargestStripReadWhole = std::uint64_t{4} << 20;

// Every stored row, top to bottom.
DecodeResult readStrips(const Reading& reading, const RowConverter& converter, const StoredRow& put)
{
    const Layout& layout = reading.layout;
    std::uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(reading.tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout.height);
    const std::uint64_t rowBytes = TIFFScanlineSize64(reading.tiff);
    if (rowBytes == 0)
        return DecodeResult::NotDecodable;
    const bool whole = rowBytes * rowsPerStrip <= kLargestStripReadWhole;
    const std::uint32_t rowsRead = whole ? rowsPerStrip : 1;
    const Buffer rows = allocate(rowBytes * rowsRead);
    if (!rows)
        return DecodeResult::TooLarge;
    std::vector<unsigned char> rgba(std::size_t{layout.width} * 4);
    for (std::uint32_t top = 0; top < layout.height; top += rowsRead) {
        const std::uint32_t count = std::min(rowsRead, layout.height - top);
        const std::uint64_t bytes = rowBytes * count;
        const bool read = whole ? TIFFReadEncodedStrip(reading.tiff, TIFFComputeStrip(reading.tiff, top, 0), rows.get(),
                                                       static_cast<tmsize_t>(bytes)) == static_cast<tmsize_t>(bytes)
                                : TIFFReadScanline(reading.tiff, rows.get(), top, 0) == 1;
        if (!read || reading.heard)
            return DecodeResult::NotDecodable;
        for (std::uint32_t r = 0; r < count; ++r) {
            converter.convert(rows.get() + r * rowBytes, rgba.data());
            if (!put(top + r, rgba.data()))
                return DecodeResult::Stopped;
        }
    }
    return DecodeResult::Decoded;
}

// Every stored row, top to bottom, a row of tiles at a time: each tile is read whole (libtiff
// decodes no less) and the part of it inside the image copied into a band as wide as the image.
DecodeResult readTiles(const Reading& reading, const RowConverter& converter, const StoredRow& put)
{
    TIFF* const tiff = reading.tiff;
    const Layout& layout = reading.layout;
    std::uint32_t tileWidth = 0;
    std::uint32_t tileLength = 0;
    if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth) || !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength) ||
        tileWidth == 0 || tileLength == 0)
        return DecodeResult::NotDecodable;
    const std::uint64_t tileRowBytes = TIFFTileRowSize64(tiff);
    const std::uint64_t tileBytes = TIFFTileSize64(tiff);
    const std::uint64_t rowBytes = TIFFScanlineSize64(tiff);
    const std::uint64_t across = (std::uint64_t{layout.width} + tileWidth - 1) / tileWidth;
    // A tile's row is a whole number of bytes (its width a multiple of 16, as TIFF requires), so
    // the tiles side by side make the image's row.
    if (tileRowBytes == 0 || rowBytes == 0 || tileBytes < tileRowBytes * tileLength ||
        tileRowBytes * 8 != std::uint64_t{tileWidth} * layout.bits * layout.samples)
        return DecodeResult::NotDecodable;
    const Buffer tile = allocate(tileBytes);
    const Buffer band = allocate(rowBytes * tileLength);
    if (!tile || !band)
        return DecodeResult::TooLarge;
    std::vector<unsigned char> rgba(std::size_t{layout.width} * 4);
    for (std::uint32_t top = 0; top < layout.height; top += tileLength) {
        const std::uint32_t rows = std::min(tileLength, layout.height - top);
        for (std::uint64_t column = 0; column < across; ++column) {
            const auto x = static_cast<std::uint32_t>(column * tileWidth);
            const tmsize_t got = TIFFReadEncodedTile(tiff, TIFFComputeTile(tiff, x, top, 0, 0), tile.get(),
                                                     static_cast<tmsize_t>(tileBytes));
            if (got < 0 || static_cast<std::uint64_t>(got) < tileRowBytes * tileLength || reading.heard)
                return DecodeResult::NotDecodable;
            const std::uint64_t offset = column * tileRowBytes;
            const auto bytes = static_cast<std::size_t>(std::min(tileRowBytes, rowBytes - offset));
            for (std::uint32_t r = 0; r < rows; ++r)
                std::memcpy(band.get() + r * rowBytes + offset, tile.get() + r * tileRowBytes, bytes);
        }
        for (std::uint32_t r = 0; r < rows; ++r) {
            converter.convert(band.get() + r * rowBytes, rgba.data());
            if (!put(top + r, rgba.data()))
                return DecodeResult::Stopped;
        }
    }
    return DecodeResult::Decoded;
}

DecodeResult readRows(const Reading& reading, const StoredRow& put)
{
    const RowConverter converter(reading.layout);
    return TIFFIsTiled(reading.tiff) ? readTiles(reading, converter, put) : readStrips(reading, converter, put);
}

// libtiff makes up what a damaged directory lacks: the strips past a short list of offsets start
// at byte 0, the header, and are read from there as pixels. A strip or tile that is not wholly in
// the file, or starts in its header, holds no image.
bool dataInsideFile(TIFF* tiff, std::FILE* file)
{
    constexpr std::uint64_t kHeaderBytes = 8;
    const std::optional<std::uint64_t> fileBytes = fileLength(file);
    if (!fileBytes)
        return false;
    const std::uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (std::uint32_t i = 0; i < count; ++i) {
        int failed = 0;
        const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, i, &failed);
        const std::uint64_t bytes = TIFFGetStrileByteCountWithErr(tiff, i, &failed);
        if (failed || bytes == 0 || offset < kHeaderBytes || offset > *fileBytes || bytes > *fileBytes - offset)
            return false;
    }
    return count > 0;
}

bool mirrored(std::uint16_t orientation)
{
    return orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT;
}

// The sink starts (and the data file is made) once the first row has decoded: a header that claims
// gigabytes over a few bytes of data is refused before anything is written.
DecodeResult deliverStreamed(const Reading& reading, ImageRowSink& sink)
{
    const Layout& layout = reading.layout;
    const bool upsideDown = layout.orientation == ORIENTATION_BOTRIGHT || layout.orientation == ORIENTATION_BOTLEFT;
    const bool mirror = mirrored(layout.orientation);
    bool started = false;
    return readRows(reading, [&](std::uint32_t y, unsigned char* rgba) {
        if (!started && !sink.start(layout.width, layout.height))
            return false;
        started = true;
        if (mirror) {
            for (std::uint32_t left = 0, right = layout.width - 1; left < right; ++left, --right)
                std::swap_ranges(rgba + std::size_t{left} * 4, rgba + std::size_t{left} * 4 + 4, rgba + std::size_t{right} * 4);
        }
        return sink.putRow(upsideDown ? layout.height - 1 - y : y, rgba);
    });
}

// The orientations that swap the sides: stored row y becomes a column of the image.
DecodeResult deliverTransposed(const Reading& reading, ImageRowSink& sink)
{
    const Layout& layout = reading.layout;
    DecodedImage image(layout.height, layout.width);
    if (!image)
        return DecodeResult::TooLarge;
    const bool rightToLeft = layout.orientation == ORIENTATION_RIGHTTOP || layout.orientation == ORIENTATION_RIGHTBOT;
    const bool bottomUp = layout.orientation == ORIENTATION_RIGHTBOT || layout.orientation == ORIENTATION_LEFTBOT;
    const DecodeResult read = readRows(reading, [&](std::uint32_t y, unsigned char* rgba) {
        const std::uint32_t column = rightToLeft ? layout.height - 1 - y : y;
        for (std::uint32_t x = 0; x < layout.width; ++x) {
            const std::uint32_t row = bottomUp ? layout.width - 1 - x : x;
            std::memcpy(image.row(row) + std::size_t{column} * 4, rgba + std::size_t{x} * 4, 4);
        }
        return true;
    });
    return read == DecodeResult::Decoded ? image.deliver(sink) : read;
}

}  // namespace

bool sniffTiff(const unsigned char* head, std::size_t size)
{
    // Classic TIFF (42) and BigTIFF (43), little- or big-endian.
    return size >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)));
}

DecodeResult decodeTiff(std::FILE* file, ImageRowSink& sink)
{
    bool heard = false;
    const TiffHandle tiff = openTiff(file, "r", &heard);
    if (!tiff)
        return DecodeResult::NotDecodable;
    Layout layout;
    if (!readLayout(tiff.get(), layout))
        return DecodeResult::NotDecodable;
    if (!fitsImageLimits(layout.width, layout.height))
        return layout.width == 0 || layout.height == 0 ? DecodeResult::NotDecodable : DecodeResult::TooLarge;
    if (!dataInsideFile(tiff.get(), file))
        return DecodeResult::NotDecodable;
    // What libtiff said of the tags (an unknown one, an odd count) is no loss of pixels.
    heard = false;
    const Reading reading{tiff.get(), layout, heard};
    return layout.orientation <= ORIENTATION_BOTLEFT ? deliverStreamed(reading, sink) : deliverTransposed(reading, sink);
}
