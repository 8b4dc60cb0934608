/*
 * Decodes TGA and PIC images with stb_image, reads them from a stdio stream through callbacks, and
 * hands the RGBA rows to an ImageRowSink. stb_image is compiled here with only those two formats
 * and without its file, HDR and float loaders. Its assertions go to a per-thread flag that
 * decodeWithStb clears before each decode and checks after it.
 */
#include "stb_image_decode.hpp"

#include "decoded_image.hpp"

#include <cstdlib>
#include <memory>

namespace {

// stb_image asserts its own invariants; a failed one marks the decoding as failed, never aborts.
thread_local bool stbAssertionFailed = false;

}  // namespace

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_ONLY_PIC
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// A failed assertion only sets the flag. The flag is thread_local, so decodes on separate threads
// do not see each other's failures.
#define STBI_ASSERT(condition) ((condition) ? (void)0 : (void)(stbAssertionFailed = true))
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

int readCallback(void* file, char* into, int bytes)
{
    return static_cast<int>(std::fread(into, 1, static_cast<std::size_t>(bytes), static_cast<std::FILE*>(file)));
}

void skipCallback(void* file, int bytes)
{
    std::fseek(static_cast<std::FILE*>(file), bytes, SEEK_CUR);
}

int eofCallback(void* file)
{
    std::FILE* const stream = static_cast<std::FILE*>(file);
    // A read error counts as end of input, so stb_image stops asking for more.
    return std::feof(stream) || std::ferror(stream);
}

constexpr stbi_io_callbacks kCallbacks = {readCallback, skipCallback, eofCallback};

struct StbFree {
    void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

DecodeResult decodeWithStb(std::FILE* file, ImageRowSink& sink)
{
    stbAssertionFailed = false;
    int width = 0;
    int height = 0;
    int channels = 0;
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_callbacks(&kCallbacks, file, &width, &height, &channels, 4));
    if (!pixels || stbAssertionFailed)
        return DecodeResult::NotDecodable;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    if (!fitsImageLimits(w, h))
        return DecodeResult::TooLarge;
    return deliverRows(pixels.get(), w, h, sink);
}
