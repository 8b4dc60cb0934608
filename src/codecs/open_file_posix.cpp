/*
 * Hands the UTF-8 path to fopen unchanged and seeks with fseeko, whose offset is an off_t rather
 * than a long.
 */
#include "open_file.hpp"

#include <sys/types.h>

FileHandle openFile(const std::string& utf8Path, const char* mode)
{
    return FileHandle(std::fopen(utf8Path.c_str(), mode));
}

bool seekFile(std::FILE* file, std::uint64_t offset)
{
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}
