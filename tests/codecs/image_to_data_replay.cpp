// Runs Image to Data on every file in the folders given, into a scratch target: the fuzz seeds
// and corpus replayed through the normal build, under valgrind, so the Debian libraries'
// uninstrumented code is checked too. Exits non-zero when a folder cannot be listed.

#include "datafiles/image_data.hpp"
#include "scratch_folder.hpp"

#include <cstdio>
#include <filesystem>
#include <system_error>

int main(int argc, char** argv)
{
    const ScratchFolder folder;
    const std::string target = folder.path("target.dat");
    std::size_t files = 0;
    std::size_t encrypted = 0;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::u8path(argv[i]), error)) {
            if (!entry.is_regular_file())
                continue;
            ++files;
            encrypted += imageFileToData(entry.path().u8string(), target) == ImageOutcome::DataWritten;
        }
        if (error) {
            std::fprintf(stderr, "cannot list %s: %s\n", argv[i], error.message().c_str());
            return 2;
        }
    }
    std::printf("%zu files, %zu converted\n", files, encrypted);
    return 0;
}
