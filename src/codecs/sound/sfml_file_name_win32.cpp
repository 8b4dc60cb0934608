#include "sfml_file_name.hpp"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <string>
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

std::string narrowed(const std::wstring& ascii)
{
    std::string narrow;
    for (wchar_t c : ascii)
        narrow.push_back(static_cast<char>(c));
    return narrow;
}

// The temporary folder, by its short name where its long one is not ASCII.
std::optional<std::wstring> asciiTemporaryFolder()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return std::nullopt;
    std::wstring path(folder, length);
    if (isAscii(path))
        return path;
    wchar_t shortFolder[MAX_PATH + 1];
    const DWORD shortLength = GetShortPathNameW(path.c_str(), shortFolder, MAX_PATH + 1);
    if (shortLength == 0 || shortLength > MAX_PATH)
        return std::nullopt;
    path.assign(shortFolder, shortLength);
    return isAscii(path) ? std::optional<std::wstring>(path) : std::nullopt;
}

}  // namespace

std::optional<SfmlFileName> sfmlFileName(const std::string& utf8Path)
{
    const std::filesystem::path path = std::filesystem::u8path(utf8Path);
    if (isAscii(path.wstring()))
        return SfmlFileName{utf8Path, false};
    const std::optional<std::wstring> folder = asciiTemporaryFolder();
    if (!folder)
        return std::nullopt;
    static std::atomic<unsigned> counter{0};
    // SFML picks the writer by the extension, which the staged name keeps.
    const std::wstring extension = path.extension().wstring();
    if (!isAscii(extension))
        return std::nullopt;
    const std::wstring name = *folder + L"ok-sound-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++) + extension;
    return SfmlFileName{narrowed(name), true};
}

bool settleSfmlFile(const SfmlFileName& name, const std::string& utf8Path, bool keep)
{
    if (!name.staged)
        return true;
    const std::wstring staged(name.narrow.begin(), name.narrow.end());
    if (!keep) {
        DeleteFileW(staged.c_str());
        return true;
    }
    const std::wstring target = std::filesystem::u8path(utf8Path).wstring();
    if (MoveFileExW(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return true;
    DeleteFileW(staged.c_str());
    return false;
}
