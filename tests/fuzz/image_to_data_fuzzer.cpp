// Image to Data on any bytes, through every decoder the content may pick: the outcome is one the
// conversion may end in, a written data file is whole (8 + width x height x 4 bytes), a failure
// leaves the target as it was, and no temporary file stays. The fuzz build lowers the decoders'
// pixel limit (OK_FUZZ_PIXEL_LIMIT) so that no input needs more memory than libFuzzer allows.

#include "data_file_oracle.hpp"
#include "fuzz_check.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes input(data, data + size);
    convertToEach(
        input, {"dat"}, ImageOutcome::DataWritten, imageFileToData,
        [](ImageOutcome outcome, const std::string&) {
            return outcome == ImageOutcome::DataWritten || outcome == ImageOutcome::SourceNotImage ||
                   outcome == ImageOutcome::SourceTooLarge;
        },
        [](const std::string& target, const std::string&) {
            // The header and the size only: reading megabytes of pixels back would be most of a run.
            Bytes header(8);
            std::ifstream in(target, std::ios::binary);
            in.read(reinterpret_cast<char*>(header.data()), 8);
            const std::uint64_t size = std::filesystem::file_size(target);
            if (!in || size != 8 + std::uint64_t{headerField(header, 0)} * headerField(header, 4) * 4)
                fuzzFailure("the data file is not whole");
        });
    return 0;
}
