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

// stb_image reads a file's missing bytes as zeros; it asks for bytes only when it needs them, so
// a read that gets none marks a file cut short. (Where it reads a run of bytes at once, as for an
// uncompressed TGA's rows, the format's file checks the length first.)
struct StbInput {
    std::FILE* file;
    bool readPastEnd;
};

int readCallback(void* input, char* into, int bytes)
{
    StbInput& in = *static_cast<StbInput*>(input);
    const std::size_t got = std::fread(into, 1, static_cast<std::size_t>(bytes), in.file);
    if (got == 0 && bytes > 0)
        in.readPastEnd = true;
    return static_cast<int>(got);
}

void skipCallback(void* input, int bytes)
{
    std::fseek(static_cast<StbInput*>(input)->file, bytes, SEEK_CUR);
}

int eofCallback(void* input)
{
    std::FILE* const stream = static_cast<StbInput*>(input)->file;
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
    StbInput input{file, false};
    const std::unique_ptr<stbi_uc, StbFree> pixels(
        stbi_load_from_callbacks(&kCallbacks, &input, &width, &height, &channels, 4));
    if (!pixels || stbAssertionFailed || input.readPastEnd)
        return DecodeResult::NotDecodable;
    const auto w = static_cast<std::uint32_t>(width);
    const auto h = static_cast<std::uint32_t>(height);
    if (!fitsImageLimits(w, h))
        return DecodeResult::TooLarge;
    return deliverRows(pixels.get(), w, h, sink);
}
