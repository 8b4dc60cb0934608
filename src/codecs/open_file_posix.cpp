#include "open_file.hpp"

FileHandle openFile(const std::string& utf8Path, const char* mode)
{
    return FileHandle(std::fopen(utf8Path.c_str(), mode));
}
