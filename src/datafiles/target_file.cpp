#include "target_file.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The file the new content belongs to: a link is followed, so the file it names is replaced and
// the link stays a link, as writing through it would have done.
fs::path finalPath(const std::string& target)
{
    const fs::path path = fileSystemPath(target);
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error))) {
        fs::path resolved = fs::canonical(path, error);
        if (!error)
            return resolved;
    }
    return path;
}

}  // namespace

std::string extensionAsSfmlSeesIt(const std::string& target)
{
    const std::string name = fileSystemPath(target).filename().u8string();
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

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
    if (!fs::exists(status)) {
        const fs::path folder = path.parent_path();
        return folder.empty() || fs::is_directory(folder, error);
    }
    // A folder, a device or a pipe cannot be replaced by a rename; probing a pipe would block.
    if (!fs::is_regular_file(status))
        return false;
    // Opening for appending checks the permission without changing a byte of it.
    std::ofstream probe(path, std::ios::binary | std::ios::app);
    return probe.is_open();
}

std::string temporaryPathBeside(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    static const unsigned seed = std::random_device{}();
    const fs::path path = finalPath(target);
    const std::string extension = extensionAsSfmlSeesIt(target);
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
    const fs::path temporaryPath = fileSystemPath(temporary);
    const fs::path targetPath = finalPath(target);
    std::error_code error;
    // A replaced file keeps its mode, as it would have when truncated and rewritten.
    const fs::file_status existing = fs::status(targetPath, error);
    if (fs::is_regular_file(existing))
        fs::permissions(temporaryPath, existing.permissions(), error);
    fs::rename(temporaryPath, targetPath, error);
    if (error)
        removeTemporary(temporary);
    return !error;
}

void removeTemporary(const std::string& temporary)
{
    // errno still tells why the write failed (a full disk) once the file is gone.
    const int writeError = errno;
    std::error_code error;
    fs::remove(fileSystemPath(temporary), error);
    errno = writeError;
}
