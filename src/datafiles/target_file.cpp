#include "target_file.hpp"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

fs::path fileSystemPath(const std::string& utf8Path)
{
    return fs::u8path(utf8Path);
}

bool targetIsWritable(const std::string& target)
{
    if (target.empty())
        return false;
    const fs::path path = fileSystemPath(target);
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status))
        return false;
    if (!fs::exists(status))
        return true;  // creating the temporary file beside it checks the folder
    // Opening for appending checks the permission without changing a byte of it.
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    return probe.is_open();
}

std::string temporaryPathBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const fs::path path = fileSystemPath(target);
    const std::string extension = path.extension().u8string();
    for (;;) {
        char tag[32];
        std::snprintf(tag, sizeof tag, ".part-%08x-%u", seed, counter++);
        fs::path candidate = path;
        candidate += fileSystemPath(tag + extension);
        std::error_code error;
        if (!fs::exists(candidate, error))
            return candidate.u8string();
    }
}

bool replaceTarget(const std::string& temporary, const std::string& target)
{
    std::error_code error;
    fs::rename(fileSystemPath(temporary), fileSystemPath(target), error);
    if (error)
        removeTemporary(temporary);
    return !error;
}

void removeTemporary(const std::string& temporary)
{
    std::error_code error;
    fs::remove(fileSystemPath(temporary), error);
}
