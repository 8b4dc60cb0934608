// TIFF through libtiff: 8-bit RGBA, unassociated alpha, Deflate with the horizontal predictor, in
// strips written as the rows come, a strip at a time: libtiff hands a whole strip to libdeflate,
// while rows written one by one go through zlib, slower and larger at every level.

#include "image_encoders.hpp"

#include "tiff_client_libtiff.hpp"

#include <algorithm>
#include <vector>

namespace {

// libdeflate's level 6, the size libtiff's own default writes: on a 4096² photo-like image as
// large as level 2 in 1.5 times its time, but on drawn art levels 2 to 5 wrote a third more.
constexpr int kDeflateLevel = 6;

}  // namespace

bool tiffTakes(std::uint32_t, std::uint32_t)
{
    return true;  // 32-bit sides; a file past 4 GiB fails as it is written
}

bool encodeTiff(std::FILE* out, std::uint32_t width, std::uint32_t height, const RowSource& rows, const EncoderChoices& /*choices*/)
{
    const TiffHandle tiff = openTiff(out, "w");
    if (!tiff)
        return false;
    const std::uint16_t alpha[] = {EXTRASAMPLE_UNASSALPHA};
    const std::uint64_t rowBytes = std::uint64_t{width} * 4;
    // A strip is a block of rows as they come, about a mebibyte: Deflate's window fills many times
    // over, and a reader needs little.
    const std::uint32_t rowsPerStrip = rowsPerBlock(width, height);
    if (!TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width) || !TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height) ||
        !TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 8) || !TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 4) ||
        !TIFFSetField(tiff.get(), TIFFTAG_EXTRASAMPLES, 1, alpha) ||
        !TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) ||
        !TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) ||
        !TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) ||
        !TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) ||
        !TIFFSetField(tiff.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) ||
        !TIFFSetField(tiff.get(), TIFFTAG_ZIPQUALITY, kDeflateLevel) ||
        !TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, rowsPerStrip))
        return false;

    std::vector<unsigned char> strip(static_cast<std::size_t>(rowBytes) * rowsPerStrip);
    for (std::uint32_t first = 0, index = 0; first < height; first += rowsPerStrip, ++index) {
        const std::uint32_t count = std::min(rowsPerStrip, height - first);
        const auto bytes = static_cast<tmsize_t>(rowBytes * count);
        if (!rows(first, count, strip.data()) || TIFFWriteEncodedStrip(tiff.get(), index, strip.data(), bytes) != bytes)
            return false;
    }
    return TIFFWriteDirectory(tiff.get()) == 1 && TIFFFlush(tiff.get()) == 1;
}
