/*
 * Normalises, then upper-cases in place by the system's rules, so keys compare without regard to
 * case.
 */
#include "path_key.hpp"

#include <windows.h>

std::filesystem::path::string_type pathKey(const std::filesystem::path& path)
{
    std::wstring key = path.lexically_normal().native();
    if (!key.empty())
        CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    return key;
}
