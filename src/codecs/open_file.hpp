#pragma once
// Opens a file named by a UTF-8 path, whatever the platform's narrow encoding is: on Windows
// through the wide-character call, so names outside the ANSI code page open too.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// mode as for std::fopen ("rb", "wb"); null when the file cannot be opened.
FileHandle openFile(const std::string& utf8Path, const char* mode);

// Moves to a byte offset from the start, beyond 2 GiB too; false when the file cannot seek (a pipe).
bool seekFile(std::FILE* file, std::uint64_t offset);
