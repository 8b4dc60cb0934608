/*
 * Opens libtiff on a stream the caller owns: openTiff installs a message handler that only sets
 * the caller's flag, and procedures that route every read, write, seek and size query to that
 * FILE. Closing does nothing and mapping is refused, so the stream stays the caller's.
 */
#include "tiff_client_libtiff.hpp"

#include "io/open_file.hpp"

#include <cstdarg>
#include <cstdint>
#include <optional>
#include <string>

namespace {

struct OptionsFree {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The handler of one handle's messages: the flag it was given, if any, is set.
int note(TIFF*, void* heard, const char*, const char*, va_list)
{
    if (heard)
        *static_cast<bool*>(heard) = true;
    // Returning 1 marks the message as handled, so libtiff passes it to no global handler.
    return 1;
}

std::FILE* fileOf(thandle_t handle)
{
    return static_cast<std::FILE*>(handle);
}

tmsize_t readProc(thandle_t handle, void* into, tmsize_t bytes)
{
    return static_cast<tmsize_t>(std::fread(into, 1, static_cast<std::size_t>(bytes), fileOf(handle)));
}

tmsize_t writeProc(thandle_t handle, void* bytes, tmsize_t count)
{
    return static_cast<tmsize_t>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), fileOf(handle)));
}

toff_t seekProc(thandle_t handle, toff_t offset, int whence)
{
    // SEEK_SET keeps base 0; with SEEK_CUR at byte 100 and offset 20, the stream moves to 120, the
    // value returned.
    std::optional<std::uint64_t> base = std::uint64_t{0};
    if (whence == SEEK_CUR)
        base = filePosition(fileOf(handle));
    else if (whence == SEEK_END)
        base = fileLength(fileOf(handle));
    // An unreadable position or length, or a failed seek, returns all ones, libtiff's error value.
    if (!base || !seekFile(fileOf(handle), *base + offset))
        return static_cast<toff_t>(-1);
    return *base + offset;
}

int closeProc(thandle_t)
{
    return 0;
}

toff_t sizeProc(thandle_t handle)
{
    // An unknown length reads as zero.
    return fileLength(fileOf(handle)).value_or(0);
}

int mapProc(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapProc(thandle_t, void*, toff_t) {}

}  // namespace

TiffHandle openTiff(std::FILE* file, const char* mode, bool* heard)
{
    const std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), note, heard);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), note, heard);
    // "m": no memory mapping, every byte goes through the procedures above.
    const std::string modeNoMap = std::string(mode) + "m";
    return TiffHandle(TIFFClientOpenExt("image", modeNoMap.c_str(), file, readProc, writeProc, seekProc, closeProc,
                                        sizeProc, mapProc, unmapProc, options.get()));
}
