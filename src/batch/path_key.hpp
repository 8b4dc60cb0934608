#pragma once
// A path as its file system tells names apart: Windows' are the same file whatever their case
// (grass.dat and Grass.dat), Linux's only when equal.

#include <filesystem>

std::filesystem::path::string_type pathKey(const std::filesystem::path& path);
