// Proves the Windows builds of the codecs' libraries usable: each encodes a small image with its
// own encoder, decodes it back and compares, and the file goes to the folder given, where the
// test decodes it once more with another decoder. Run under Wine.

#include "io/open_file.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <spng.h>
#include <zlib.h>

// libjpeg-turbo's own probe of its SIMD code, the one its IDCT uses to pick an implementation.
extern "C" int jsimd_can_idct_islow(void);

namespace {

using Bytes = std::vector<unsigned char>;

// Failed checks so far; main exits with 1 when any failed.
int failures = 0;

// Prints and counts instead of stopping, so one run reports every failing check.
void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what.c_str());
        ++failures;
    }
}

void save(const std::string& path, const Bytes& bytes)
{
    // A file that did not open fails the check without a write being tried.
    FileHandle file = openFile(path, "wb");
    check(file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size(), "writing " + path);
}

void checkZlib()
{
    const char digits[] = "123456789";
    // 0xCBF43926 is the standard CRC-32 check value of "123456789".
    check(crc32(0, reinterpret_cast<const Bytef*>(digits), 9) == 0xCBF43926u, "zlib's CRC-32 of 123456789");
    check(std::string(zlibVersion()) == ZLIB_VERSION, "zlib's library and header versions agree");

    Bytes text(5000);
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<unsigned char>("abcab"[i % 5] + i / 1000);
    // compressBound gives the largest possible output; compress2 then sets packedSize to the real
    // size.
    uLongf packedSize = compressBound(text.size());
    Bytes packed(packedSize);
    check(compress2(packed.data(), &packedSize, text.data(), text.size(), 9) == Z_OK, "zlib compresses");
    // Under 500 bytes for these 5000.
    check(packedSize < text.size() / 10, "zlib's output is smaller than a tenth of the input");
    uLongf unpackedSize = text.size();
    Bytes unpacked(text.size());
    check(uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize) == Z_OK && unpacked == text,
          "zlib gives back what it compressed");
}

void checkSpng(const std::string& folder)
{
    // Gradients in every channel make each pixel differ: red reaches 216, blue 6 * 4 * 9 = 216,
    // and alpha falls to 135.
    const unsigned width = 7, height = 5;
    Bytes rgba;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(x * 36), static_cast<unsigned char>(y * 50),
                                     static_cast<unsigned char>(x * y * 9), static_cast<unsigned char>(255 - x * 20)});

    spng_ctx* encoder = spng_ctx_new(SPNG_CTX_ENCODER);
    // Keeps the encoded PNG in memory for spng_get_png_buffer instead of writing a stream.
    spng_set_option(encoder, SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = width;
    header.height = height;
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    spng_set_ihdr(encoder, &header);
    const int encoded = spng_encode_image(encoder, rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    check(encoded == 0, std::string("libspng encodes: ") + spng_strerror(encoded));
    std::size_t pngSize = 0;
    int error = 0;
    // The caller takes over the buffer, which is why it is freed right after being copied.
    void* pngBuffer = spng_get_png_buffer(encoder, &pngSize, &error);
    spng_ctx_free(encoder);
    if (!pngBuffer) {
        check(false, std::string("libspng hands over its PNG: ") + spng_strerror(error));
        return;
    }
    const Bytes png(static_cast<unsigned char*>(pngBuffer), static_cast<unsigned char*>(pngBuffer) + pngSize);
    std::free(pngBuffer);
    save(folder + "libspng.png", png);

    // Flags 0 make a decoding context.
    spng_ctx* decoder = spng_ctx_new(0);
    spng_set_png_buffer(decoder, png.data(), png.size());
    spng_ihdr decodedHeader{};
    std::size_t decodedSize = 0;
    check(spng_get_ihdr(decoder, &decodedHeader) == 0 && decodedHeader.width == width &&
              decodedHeader.height == height,
          "libspng reads back the size");
    Bytes decoded;
    // If the size query fails, decoded stays empty and the comparison below fails.
    if (spng_decoded_image_size(decoder, SPNG_FMT_RGBA8, &decodedSize) == 0) {
        decoded.resize(decodedSize);
        check(spng_decode_image(decoder, decoded.data(), decoded.size(), SPNG_FMT_RGBA8, 0) == 0, "libspng decodes");
    }
    spng_ctx_free(decoder);
    check(decoded == rgba, "libspng gives back the pixels it encoded");
}

void checkJpeg(const std::string& folder)
{
    // Fails when the library's SIMD IDCT is not available.
    check(jsimd_can_idct_islow() == 1, "libjpeg-turbo uses its SIMD code");

    const unsigned width = 16, height = 8;
    Bytes rgb;
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            rgb.insert(rgb.end(), {static_cast<unsigned char>(x * 16), static_cast<unsigned char>(y * 32), 96});

    // libjpeg's default error handler ends the program with a message: a failure cannot pass.
    jpeg_error_mgr errors;
    jpeg_compress_struct compressor;
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* jpegBuffer = nullptr;
    unsigned long jpegSize = 0;
    // libjpeg allocates and grows jpegBuffer; after finishing, it holds jpegSize bytes, freed
    // below.
    jpeg_mem_dest(&compressor, &jpegBuffer, &jpegSize);
    compressor.image_width = width;
    compressor.image_height = height;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 95, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    while (compressor.next_scanline < height) {
        // next_scanline counts rows written, so row y starts at byte y * 16 * 3.
        JSAMPROW row = &rgb[compressor.next_scanline * width * 3];
        jpeg_write_scanlines(&compressor, &row, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    const Bytes jpeg(jpegBuffer, jpegBuffer + jpegSize);
    std::free(jpegBuffer);
    save(folder + "libjpeg-turbo.jpg", jpeg);

    jpeg_decompress_struct decompressor;
    decompressor.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&decompressor);
    jpeg_mem_src(&decompressor, jpeg.data(), jpeg.size());
    jpeg_read_header(&decompressor, TRUE);
    // RGB output is asked for explicitly, so the bytes line up with the input.
    decompressor.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decompressor);
    check(decompressor.output_width == width && decompressor.output_height == height &&
              decompressor.output_components == 3,
          "libjpeg-turbo reads back the size");
    // std::size_t keeps the product in size_t rather than the fields' own type.
    Bytes decoded(std::size_t{decompressor.output_width} * decompressor.output_height * 3);
    while (decompressor.output_scanline < decompressor.output_height) {
        JSAMPROW row = &decoded[std::size_t{decompressor.output_scanline} * decompressor.output_width * 3];
        jpeg_read_scanlines(&decompressor, &row, 1);
    }
    jpeg_finish_decompress(&decompressor);
    jpeg_destroy_decompress(&decompressor);

    // Lossy, and its chroma is subsampled: close on average, never far off.
    int worst = 0;
    long total = 0;
    // Bounded by both sizes so a short decode cannot be read past; a size mismatch still fails the
    // check.
    for (std::size_t i = 0; i < rgb.size() && i < decoded.size(); ++i) {
        const int difference = std::abs(int(rgb[i]) - int(decoded[i]));
        worst = std::max(worst, difference);
        total += difference;
    }
    // 16 * 8 * 3 = 384 bytes, so the total may reach 1152, an average of 3 per byte.
    check(decoded.size() == rgb.size() && worst <= 32 && total <= 3 * long(rgb.size()),
          "libjpeg-turbo gives back the pixels closely (worst " + std::to_string(worst) + ", total " +
              std::to_string(total) + ")");
}

// GifErrorString has no text for success and for codes it does not know.
std::string gifError(int code)
{
    // A null text falls back to the numeric code.
    const char* text = GifErrorString(code);
    return text ? text : "code " + std::to_string(code);
}

// giflib's output callback: appends to the Bytes in UserData and returns count to say all were
// taken.
int appendGif(GifFileType* gif, const GifByteType* bytes, int count)
{
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    return count;
}

struct GifInput {
    const Bytes* bytes;
    std::size_t at;
};

// giflib's input callback: copies at most what is left, so a read at the end returns fewer bytes;
// at never passes the size, so the subtraction cannot wrap.
int readGif(GifFileType* gif, GifByteType* bytes, int count)
{
    auto* in = static_cast<GifInput*>(gif->UserData);
    const std::size_t n = std::min<std::size_t>(count, in->bytes->size() - in->at);
    std::memcpy(bytes, in->bytes->data() + in->at, n);
    in->at += n;
    return static_cast<int>(n);
}

void checkGif(const std::string& folder)
{
    const int width = 6, height = 4;
    // Four colours, a power of two as giflib's colour maps need.
    GifColorType palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 160, 0}, {20, 40, 250}};
    Bytes indices;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            indices.push_back(static_cast<unsigned char>((x + 2 * y) % 4));

    Bytes gifBytes;
    int error = 0;
    GifFileType* encoder = EGifOpen(&gifBytes, appendGif, &error);
    if (!encoder) {
        check(false, std::string("giflib opens an encoder: ") + gifError(error));
        return;
    }
    ColorMapObject* map = GifMakeMapObject(4, palette);
    // Global map with colour resolution 8 and background 0; one image at the origin, not
    // interlaced, with no local map. Lines stop after the first failure.
    bool written = EGifPutScreenDesc(encoder, width, height, 8, 0, map) == GIF_OK &&
                   EGifPutImageDesc(encoder, 0, 0, width, height, false, nullptr) == GIF_OK;
    for (int y = 0; written && y < height; ++y)
        written = EGifPutLine(encoder, &indices[std::size_t(y) * width], width) == GIF_OK;
    // The close comes first in the expression so it runs even after a failed write, and its error
    // code is the one reported.
    written = EGifCloseFile(encoder, &error) == GIF_OK && written;
    GifFreeMapObject(map);
    check(written, std::string("giflib encodes: ") + gifError(error));
    save(folder + "giflib.gif", gifBytes);

    GifInput input{&gifBytes, 0};
    GifFileType* decoder = DGifOpen(&input, readGif, &error);
    if (!decoder) {
        check(false, std::string("giflib opens a decoder: ") + gifError(error));
        return;
    }
    // DGifSlurp reads every image into SavedImages.
    check(DGifSlurp(decoder) == GIF_OK && decoder->ImageCount == 1, "giflib decodes one image");
    // SavedImages[0] is only read when the image exists.
    if (decoder->ImageCount == 1) {
        const SavedImage& image = decoder->SavedImages[0];
        check(image.ImageDesc.Width == width && image.ImageDesc.Height == height, "giflib reads back the size");
        check(Bytes(image.RasterBits, image.RasterBits + indices.size()) == indices,
              "giflib gives back the colour indices");
        const ColorMapObject* decodedMap = decoder->SColorMap;
        // Each GifColorType is three bytes, so memcmp compares the palettes entry for entry.
        check(decodedMap && decodedMap->ColorCount == 4 &&
                  std::memcmp(decodedMap->Colors, palette, sizeof palette) == 0,
              "giflib gives back the palette");
    }
    DGifCloseFile(decoder, &error);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: codec_libraries_check <folder>\n");
        return 2;
    }
    // A backslash, the Windows separator, since the program runs under Wine.
    const std::string folder = std::string(argv[1]) + "\\";
    checkZlib();
    checkSpng(folder);
    checkJpeg(folder);
    checkGif(folder);
    std::printf("%d failed\n", failures);
    // Exit status 0 only when no check failed.
    return failures == 0 ? 0 : 1;
}
