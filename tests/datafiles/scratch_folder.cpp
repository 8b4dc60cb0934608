/*
 * Gives each test a fresh folder under the system temporary folder, made under a random name and
 * removed with everything in it by the destructor. It also reads and writes whole files as bytes
 * through UTF-8 paths. The paths from path() and the listings from entries() are both relative to
 * that one root.
 */
#include "scratch_folder.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    // create_directory returns false when the name is already taken, so a clash just draws another
    // number; after 100 clashes the constructor throws.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = fs::temp_directory_path() / ("ok-datafiles-" + std::to_string(random()));
        if (fs::create_directory(candidate)) {
            root_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be created");
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overloads keep the destructor from throwing; a listing or removal that fails
    // is left as it is.
    std::error_code error;
    // A test may have made a file or folder read-only; the owner may still change that.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_, error))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow,
                        error);
    fs::remove_all(root_, error);
}

std::string ScratchFolder::path(const std::string& name) const
{
    return (root_ / fs::u8path(name)).u8string();
}

std::vector<std::string> ScratchFolder::entries() const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root_))
        names.push_back(entry.path().lexically_relative(root_).generic_u8string());
    std::sort(names.begin(), names.end());
    return names;
}

Bytes readBytes(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}
