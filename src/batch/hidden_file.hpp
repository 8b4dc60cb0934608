#pragma once
// Files and folders a file manager does not show, which a batch and a watch leave out: a name
// that starts with a dot, and on Windows also the hidden attribute (desktop.ini, Thumbs.db,
// folders the system keeps).

#include <filesystem>

bool isHiddenFile(const std::filesystem::path& path);
