// orvantis-kelmrane-convert: the window's four conversions for scripts and build systems, and
// what the window's preview says of a file.
// Needs no display and no sound device.

#include "batch_output.hpp"
#include "command_line.hpp"
#include "file_info.hpp"
#include "version.hpp"
#include "watch_output.hpp"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // hardware_concurrency may return 0 when it cannot tell; the default job count is then 1.
    const unsigned cores = std::thread::hardware_concurrency();
    const ParseResult parsed = parseCommandLine(args, cores > 0 ? cores : 1);
    switch (parsed.status) {
    case ParseStatus::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case ParseStatus::Version:
        std::printf("orvantis-kelmrane-convert %s\n", kVersion);
        return 0;
    // Both usage errors and clashes exit with 2, but only a usage error repeats the usage text.
    case ParseStatus::UsageError:
        std::fprintf(stderr, "orvantis-kelmrane-convert: %s\n\n%s", parsed.error.c_str(), kUsage);
        return 2;
    case ParseStatus::Clash:
        std::fprintf(stderr, "orvantis-kelmrane-convert: nothing converted: %s\n", parsed.error.c_str());
        return 2;
    case ParseStatus::Run:
        break;
    }
    // Info is checked first, then watch, so a request with info set never watches or converts.
    if (parsed.request.info)
        return runInfo(parsed.request.infoFiles, parsed.request.json);
    if (parsed.request.watch)
        return runWatch(parsed.request);
    if (!parsed.request.outDir.empty()) {
        // The error code keeps create_directories from throwing; a failure to create the folder is
        // not reported here.
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::u8path(parsed.request.outDir), error);
    }
    return runConversions(parsed.request);
}
