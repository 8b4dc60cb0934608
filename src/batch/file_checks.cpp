#include "file_checks.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// More than the cores help while the files are cached; beyond this the threads only contend.
constexpr unsigned kMostThreads = 8;
// Below this many files a thread costs more than it saves.
constexpr std::size_t kFilesPerThread = 64;

}  // namespace

void checkEachFile(std::size_t count, const std::function<void(std::size_t)>& check)
{
    std::atomic<std::size_t> next{0};
    auto checker = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            check(i);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min<std::size_t>({kMostThreads, cores, count / kFilesPerThread + 1});
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(checker);
    checker();
    for (std::thread& thread : pool)
        thread.join();
}
