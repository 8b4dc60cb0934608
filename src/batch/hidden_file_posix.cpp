/*
 * A path is hidden when its last name starts with a dot; an empty name is not.
 */
#include "hidden_file.hpp"

bool isHiddenFile(const std::filesystem::path& path)
{
    const std::filesystem::path::string_type name = path.filename().native();
    return !name.empty() && name.front() == '.';
}
