#pragma once
// Opens a file named by a UTF-8 path, whatever the platform's narrow encoding is: on Windows
// through the wide-character call, so names outside the ANSI code page open too.

#include <cstdio>
#include <memory>
#include <string>

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// mode as for std::fopen ("rb", "wb"); null when the file cannot be opened.
FileHandle openFile(const std::string& utf8Path, const char* mode);
