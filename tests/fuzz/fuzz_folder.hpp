#pragma once
// The fuzz targets' scratch folder: one per process under the temporary folder, holding the
// input written as a data file and the conversion's target.

#include "data_file_oracle.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

class FuzzFolder {
public:
    FuzzFolder();
    ~FuzzFolder();
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    std::string path(const std::string& name) const;
    // The names in the folder, sorted and joined by spaces.
    std::string entries() const;

private:
    std::string root_;
};

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
Bytes readFile(const std::string& path);

// Ends the run with a crash libFuzzer records, the input kept as its artifact.
[[noreturn]] void fuzzFailure(const std::string& what);
