/*
 * Makes one scratch folder per FuzzFolder under the system temporary folder with mkdtemp, hands
 * out paths inside it, lists its entries as one sorted string joined by spaces, and removes it
 * with everything in it on destruction. Whole files are written and read as bytes. When the folder
 * cannot be made or a file cannot be written, the run ends through fuzzFailure, which prints the
 * check to stderr and aborts.
 */
#include "fuzz_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

FuzzFolder::FuzzFolder()
{
    // mkdtemp fills in the six X's in place, so the pattern has to be a writable string.
    std::string pattern = (fs::temp_directory_path() / "ok-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        fuzzFailure("no scratch folder");
    root_ = pattern;
}

FuzzFolder::~FuzzFolder()
{
    std::error_code error;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    fs::remove_all(root_, error);
}

std::string FuzzFolder::path(const std::string& name) const
{
    return root_ + "/" + name;
}

std::string FuzzFolder::entries() const
{
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_))
        names.push_back(entry.path().filename().string());
    // Sorted so that the listing does not depend on the order the directory gives.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush())
        fuzzFailure("cannot write " + path);
}

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void fuzzFailure(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}
