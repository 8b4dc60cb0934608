#include "sfml_file_name.hpp"

#include <windows.h>

#include <filesystem>
#include <vector>

namespace {

// libFLAC takes the name as UTF-8 and the C runtime behind SFML's Ogg writer as ANSI: only a
// name of plain ASCII means the same file to both.
bool isAscii(const std::wstring& name)
{
    for (wchar_t c : name) {
        if (c == 0 || c > 0x7F)
            return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> sfmlFileName(const std::string& utf8PathOfExistingFile)
{
    const std::wstring wide = std::filesystem::u8path(utf8PathOfExistingFile).wstring();
    if (isAscii(wide))
        return utf8PathOfExistingFile;
    const DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0)
        return std::nullopt;
    std::vector<wchar_t> buffer(length);
    const DWORD written = GetShortPathNameW(wide.c_str(), buffer.data(), length);
    if (written == 0 || written >= length)
        return std::nullopt;
    const std::wstring shortName(buffer.data(), written);
    if (!isAscii(shortName))
        return std::nullopt;
    return std::string(shortName.begin(), shortName.end());
}
