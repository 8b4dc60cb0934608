/*
 * POSIX file helpers: fopen takes the UTF-8 path unchanged, and seeking and telling go through
 * fseeko and ftello with off_t.
 */
#include "open_file.hpp"

#include <sys/types.h>

FileHandle openFile(const std::string& utf8Path, const char* mode)
{
    return FileHandle(std::fopen(utf8Path.c_str(), mode));
}

bool seekFile(std::FILE* file, std::uint64_t offset)
{
    // Offsets above INT64_MAX are refused before the cast to the signed off_t.
    return offset <= static_cast<std::uint64_t>(INT64_MAX) && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::optional<std::uint64_t> filePosition(std::FILE* file)
{
    const off_t position = ftello(file);
    if (position < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(position);
}

std::optional<std::uint64_t> fileLength(std::FILE* file)
{
    const std::optional<std::uint64_t> position = filePosition(file);
    if (!position || fseeko(file, 0, SEEK_END) != 0)
        return std::nullopt;
    const std::optional<std::uint64_t> length = filePosition(file);
    // The old position is restored before returning; if that fails, the length is withheld.
    if (!seekFile(file, *position))
        return std::nullopt;
    return length;
}
