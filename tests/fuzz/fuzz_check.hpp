#pragma once
// What both fuzz targets check on every input: converted to each target extension over a target
// that already exists, the outcome is allowed, a written file holds what the input declares, a
// failure leaves the old target byte for byte, and nothing else stays in the folder.

#include "data_file_oracle.hpp"
#include "data_files.hpp"
#include "fuzz_failure.hpp"
#include "scratch_folder.hpp"

#include <cstdio>
#include <initializer_list>
#include <string>

template <typename Outcome, typename Convert, typename Allowed, typename CheckWritten>
void convertToEach(const Bytes& input, std::initializer_list<const char*> extensions, Outcome written,
                   Convert convert, Allowed allowed, CheckWritten checkWritten)
{
    // One folder for the whole run, under the temporary folder fuzz.sh gives.
    static const ScratchFolder folder;
    const std::string source = folder.path("input.dat");
    writeBytes(source, input);
    for (const std::string extension : extensions) {
        const std::string target = folder.path("out." + extension);
        writeBytes(target, kPreviousTarget);

        const Outcome outcome = convert(source, target, nullptr);

        if (!allowed(outcome, extension))
            fuzzFailure("outcome " + std::to_string(static_cast<int>(outcome)) + " for ." + extension);
        if (outcome == written)
            checkWritten(target, extension);
        else if (readBytes(target) != kPreviousTarget)
            fuzzFailure("a failed conversion changed the target ." + extension);
        if (entriesOf(folder) != std::set<std::string>{"input.dat", "out." + extension})
            fuzzFailure("something else was left in the folder after ." + extension);
        std::remove(target.c_str());
    }
}
