#include "batch.hpp"

#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"
#include "datafiles/outcome_text.hpp"

#include <SFML/Audio/InputSoundFile.hpp>
#include <SFML/System/Err.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Result {
    bool ok;
    std::string message;  // for a failure: the words the window shows, or the reason
};

Result convert(const ConvertRequest& request, const Conversion& conversion)
{
    const bool encrypt = request.direction == Direction::Encrypt;
    if (request.kind == MediaKind::Image) {
        const ImageOutcome outcome = encrypt ? imageFileToData(conversion.source, conversion.target)
                                             : dataToImageFile(conversion.source, conversion.target);
        std::string message = imageOutcomeText(outcome);
        if (*imageOutcomeReason(outcome))
            message += std::string(" (") + imageOutcomeReason(outcome) + ")";
        return {succeeded(outcome), message};
    }
    const AudioOutcome outcome = encrypt ? audioFileToData(conversion.source, conversion.target)
                                         : dataToAudioFile(conversion.source, conversion.target);
    return {succeeded(outcome), audioOutcomeReason(outcome)};
}

// Takes SFML's diagnostics: our one line per failed file says what went wrong, and SFML's shared
// error stream is not safe to write from several conversions at once. Keeps no state.
struct DiscardBuffer : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
};

// SFML registers its sound readers and writers on first use without a lock; do that once here,
// before any worker thread can race on it.
void registerSoundCodecs()
{
    sf::InputSoundFile probe;
    probe.openFromFile("");
}

}  // namespace

int runConversions(const ConvertRequest& request)
{
    static DiscardBuffer discard;
    sf::err().rdbuf(&discard);
    if (request.kind == MediaKind::Audio)
        registerSoundCodecs();
    const std::size_t total = request.conversions.size();
    const bool showProgress = total > 1 && isatty(STDERR_FILENO);
    std::atomic<std::size_t> next{0};
    std::size_t done = 0, failed = 0;
    std::mutex outputMutex;

    auto worker = [&] {
        for (std::size_t i = next++; i < total; i = next++) {
            const Conversion& conversion = request.conversions[i];
            const Result result = convert(request, conversion);
            std::lock_guard<std::mutex> lock(outputMutex);
            ++done;
            if (showProgress)
                std::fputs("\r\033[K", stderr);
            if (!result.ok) {
                ++failed;
                std::fprintf(stderr, "%s: %s\n", conversion.source.c_str(), result.message.c_str());
            } else if (request.verbose) {
                std::printf("%s -> %s\n", conversion.source.c_str(), conversion.target.c_str());
                std::fflush(stdout);
            }
            if (showProgress)
                std::fprintf(stderr, "%zu/%zu converted, %zu failed", done, total, failed);
        }
    };

    const std::size_t threads = std::min<std::size_t>(request.jobs, total);
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
    if (showProgress)
        std::fputs("\n", stderr);
    return failed == 0 ? 0 : 1;
}
