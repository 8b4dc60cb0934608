/*
 * Windows file helpers: the UTF-8 path becomes UTF-16 for _wfopen, and positions go through
 * _fseeki64 and _ftelli64, which are 64-bit where long is not.
 */
#include "open_file.hpp"

#include <filesystem>

FileHandle openFile(const std::string& utf8Path, const char* mode)
{
    const std::wstring widePath = std::filesystem::u8path(utf8Path).wstring();
    const std::string narrowMode(mode);
    // Mode strings are ASCII such as "rb", so widening each char on its own gives the right wide
    // mode.
    const std::wstring wideMode(narrowMode.begin(), narrowMode.end());
    return FileHandle(_wfopen(widePath.c_str(), wideMode.c_str()));
}

bool seekFile(std::FILE* file, std::uint64_t offset)
{
    return offset <= static_cast<std::uint64_t>(INT64_MAX) &&
           _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::optional<std::uint64_t> filePosition(std::FILE* file)
{
    const __int64 position = _ftelli64(file);
    if (position < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(position);
}

std::optional<std::uint64_t> fileLength(std::FILE* file)
{
    const std::optional<std::uint64_t> position = filePosition(file);
    if (!position || _fseeki64(file, 0, SEEK_END) != 0)
        return std::nullopt;
    const std::optional<std::uint64_t> length = filePosition(file);
    if (!seekFile(file, *position))
        return std::nullopt;
    return length;
}
