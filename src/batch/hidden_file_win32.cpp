/*
 * A path is hidden when its last name starts with a dot or it carries the hidden attribute; a path
 * whose attributes cannot be read counts as shown.
 */
#include "hidden_file.hpp"

#include <windows.h>

bool isHiddenFile(const std::filesystem::path& path)
{
    const std::wstring name = path.filename().native();
    if (!name.empty() && name.front() == L'.')
        return true;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}
