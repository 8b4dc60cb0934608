/*
 * Widens the UTF-8 path to UTF-16 for _wfopen, and seeks with _fseeki64 so the offset is 64-bit.
 */
#include "open_file.hpp"

#include <filesystem>

FileHandle openFile(const std::string& utf8Path, const char* mode)
{
    const std::wstring widePath = std::filesystem::u8path(utf8Path).wstring();
    const std::string narrowMode(mode);
    // Mode letters are ASCII, so widening each byte keeps them as they are.
    const std::wstring wideMode(narrowMode.begin(), narrowMode.end());
    return FileHandle(_wfopen(widePath.c_str(), wideMode.c_str()));
}

bool seekFile(std::FILE* file, std::uint64_t offset)
{
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}
