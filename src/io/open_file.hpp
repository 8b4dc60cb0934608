#pragma once
// Opens a file named by a UTF-8 path, whatever the platform's narrow encoding is: on Windows
// through the wide-character call, so names outside the ANSI code page open too. Offsets are
// 64-bit on every platform (Windows' long is not).

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// mode as for std::fopen ("rb", "wb"); null when the file cannot be opened.
FileHandle openFile(const std::string& utf8Path, const char* mode);

// True when all `bytes` were read.
inline bool readExactly(std::FILE* file, void* into, std::size_t bytes)
{
    return std::fread(into, 1, bytes, file) == bytes;
}

// Moves to a byte offset from the start, beyond 2 GiB too; false when the file cannot seek (a pipe).
bool seekFile(std::FILE* file, std::uint64_t offset);
std::optional<std::uint64_t> filePosition(std::FILE* file);

// The length of an open file; the position is left where it was.
std::optional<std::uint64_t> fileLength(std::FILE* file);

// As fseek with SEEK_SET, SEEK_CUR or SEEK_END, in 64 bits, as decoders' read callbacks ask for it;
// false for a place before the start or a file that cannot seek.
inline bool seekFileWhence(std::FILE* file, std::int64_t offset, int whence)
{
    std::optional<std::uint64_t> base = std::uint64_t{0};
    if (whence == SEEK_CUR)
        base = filePosition(file);
    else if (whence == SEEK_END)
        base = fileLength(file);
    if (!base || (offset < 0 && static_cast<std::uint64_t>(-(offset + 1)) + 1 > *base))
        return false;
    return seekFile(file, *base + static_cast<std::uint64_t>(offset));
}
