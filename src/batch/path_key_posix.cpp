/*
 * Only normalises, keeping case, so grass.dat and Grass.dat stay different keys.
 */
#include "path_key.hpp"

std::filesystem::path::string_type pathKey(const std::filesystem::path& path)
{
    return path.lexically_normal().native();
}
