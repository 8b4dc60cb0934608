/*
 * Converts between the fixed path buffers and strings.
 */
#include "path_field.hpp"

#include <cstring>

std::string pathText(const PathField& field)
{
    // strnlen stops at the buffer's end when no NUL is present.
    return std::string(field.data(), strnlen(field.data(), field.size()));
}

bool setPathText(PathField& field, const std::string& path)
{
    if (path.size() >= field.size())
        return false;
    field.fill('\0');
    std::memcpy(field.data(), path.data(), path.size());
    return true;
}
