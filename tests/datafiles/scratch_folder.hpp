#pragma once
// A folder of the test's own under the system's temporary folder, removed with everything in it
// when the test ends, and whole files read and written as bytes.

#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<unsigned char>;

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The UTF-8 path of `name` (which may hold '/') inside the folder.
    std::string path(const std::string& name) const;
    // Every file and folder inside, as UTF-8 paths relative to the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path root_;
};

// Empty when the file cannot be read.
Bytes readBytes(const std::string& path);
void writeBytes(const std::string& path, const Bytes& bytes);
