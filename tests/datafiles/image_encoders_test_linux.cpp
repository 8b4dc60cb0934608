// Data to Image in each format where Linux lets a test make things go wrong: writes that fail as
// on a full disk, a cancel request between blocks, and the memory an encoding may take.

#include "data_files.hpp"
#include "image_samples.hpp"
#include "small_disk_linux.hpp"

#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kFormats[] = {"png", "jpg", "bmp", "tga"};

std::string formatName(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

// 256 x 256 of noise, which no format squeezes below 100 KiB.
Bytes noiseDataFile()
{
    std::mt19937 random(11);
    Bytes pixels(256 * 256 * 4);
    for (unsigned char& byte : pixels)
        byte = static_cast<unsigned char>(random());
    return imageDataFile(256, 256, pixels);
}

struct DiskCase {
    const char* format;
    unsigned kibibytes;
    bool room() const { return kibibytes >= 16 * 1024; }
};

void PrintTo(const DiskCase& disk, std::ostream* out)
{
    *out << disk.format << " in " << disk.kibibytes << " KiB";
}

std::string diskCaseName(const ::testing::TestParamInfo<DiskCase>& info)
{
    return std::string(info.param.format) + (info.param.room() ? "_with_room" : "");
}

std::vector<DiskCase> diskCases(unsigned full)
{
    std::vector<DiskCase> cases;
    for (const char* format : kFormats) {
        cases.push_back({format, full});
        cases.push_back({format, 16 * 1024});
    }
    return cases;
}

class ImageFileSizeLimit : public ::testing::TestWithParam<DiskCase> {};

// Writes past a file size limit fail as on a full disk, whatever free space a check would see.
TEST_P(ImageFileSizeLimit, FailedWritesLeaveNoFileAndKeepTheTarget)
{
    const DiskCase& disk = GetParam();
    ScratchFolder folder;
    writeBytes(folder.path("in.dat"), noiseDataFile());
    const std::string targetName = std::string("out.") + disk.format;
    writeBytes(folder.path(targetName), kPreviousTarget);

    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t bytes = rlim_t{disk.kibibytes} * 1024;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        alarm(30);
        _exit(static_cast<int>(dataToImageFile(folder.path("in.dat"), folder.path(targetName))));
    }
    const ImageOutcome expected = disk.room() ? ImageOutcome::ImageWritten : ImageOutcome::ImageNotSaved;
    EXPECT_EQ(exitCodeOf(child), static_cast<int>(expected));

    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in.dat", targetName}));
    EXPECT_EQ(readBytes(folder.path(targetName)) == kPreviousTarget, !disk.room());
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFileSizeLimit, ::testing::ValuesIn(diskCases(64)), diskCaseName);

class ImageFullDisk : public ::testing::TestWithParam<DiskCase> {};

// A real full disk: a small tmpfs in a mount namespace of the child's own. Needs the rights to
// mount, as root has on CI.
TEST_P(ImageFullDisk, ConversionFailsAndKeepsTheTarget)
{
    const DiskCase& disk = GetParam();
    ScratchFolder folder;
    writeBytes(folder.path("in.dat"), noiseDataFile());
    const std::string source = folder.path("in.dat");
    const SmallDiskReport report = convertOnSmallDisk(
        folder.path("small"), disk.kibibytes, std::string("out.") + disk.format,
        [&source](const std::string& target) { return static_cast<int>(dataToImageFile(source, target)); });
    if (!report.mounted)
        GTEST_SKIP() << "no rights to mount a small file system here";

    ASSERT_TRUE(report.outcome.has_value()) << "the conversion died of a signal";
    const ImageOutcome expected = disk.room() ? ImageOutcome::ImageWritten : ImageOutcome::ImageNotSaved;
    EXPECT_EQ(*report.outcome, static_cast<int>(expected));
    EXPECT_FALSE(report.temporaryLeft) << "a temporary file was left on the full disk";
    EXPECT_EQ(report.targetChanged, disk.room())
        << (disk.room() ? "the target was not replaced" : "the existing target was changed");
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFullDisk, ::testing::ValuesIn(diskCases(64)), diskCaseName);

// The formats whose rows are read from the top, so a pipe can feed them.
class ImageCancelBetweenBlocks : public ::testing::TestWithParam<const char*> {};

// The data file comes through a pipe: its first block, then, once the conversion asks for the
// second, a cancel request and the rest. The conversion must stop at the next block.
TEST_P(ImageCancelBetweenBlocks, StopsAndLeavesTheTargetAsItWas)
{
    ScratchFolder folder;
    const std::string source = folder.path("in.dat");
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
    const std::string target = folder.path(std::string("out.") + GetParam());
    writeBytes(target, kPreviousTarget);
    // 512 x 2048 pixels: rows of 2 KiB, four blocks.
    const Bytes data = imageDataFile(512, 2048, Bytes(512 * 2048 * 4, 77));
    const std::size_t firstBlock = 8 + 512 * 512 * 4;
    const auto previousHandler = std::signal(SIGPIPE, SIG_IGN);

    ConversionProgress progress;
    std::thread feeder([&] {
        const int pipe = open(source.c_str(), O_WRONLY);
        if (pipe < 0)
            return;
        auto send = [&](std::size_t from, std::size_t to) {
            while (from < to) {
                const ssize_t sent = write(pipe, data.data() + from, to - from);
                if (sent <= 0)
                    return;
                from += static_cast<std::size_t>(sent);
            }
        };
        send(0, firstBlock);
        while (progress.done.load() == 0)
            std::this_thread::yield();
        progress.cancelRequested = true;
        send(firstBlock, data.size());
        close(pipe);
    });
    const ImageOutcome outcome = dataToImageFile(source, target, &progress);
    feeder.join();
    std::signal(SIGPIPE, previousHandler);

    EXPECT_EQ(outcome, ImageOutcome::Cancelled);
    EXPECT_EQ(progress.total.load(), 2048u);
    EXPECT_GT(progress.done.load(), 0u);
    EXPECT_LT(progress.done.load(), 2048u);
    EXPECT_EQ(readBytes(target), kPreviousTarget);
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in.dat", std::string("out.") + GetParam()}));
}

INSTANTIATE_TEST_SUITE_P(TopDownFormats, ImageCancelBetweenBlocks, ::testing::Values("png", "jpg"), formatName);

class ImageEncodingMemory : public ::testing::TestWithParam<const char*> {};

// A 4096 x 4096 image is 64 MiB of pixels; an encoding that holds a block at a time needs a
// small part of that, whatever the format.
TEST_P(ImageEncodingMemory, StaysFarBelowTheImage)
{
    ScratchFolder folder;
    writeBytes(folder.path("in.dat"), imageDataFile(4096, 4096, {}));
    const std::string target = folder.path(std::string("out.") + GetParam());
    constexpr long kAllowedGrowthKiB = 16 * 1024;

    const pid_t child = fork();
    if (child == 0) {
        alarm(60);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const ImageOutcome outcome = dataToImageFile(folder.path("in.dat"), target);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        if (outcome != ImageOutcome::ImageWritten)
            _exit(1);
        _exit(after.ru_maxrss - before.ru_maxrss <= kAllowedGrowthKiB ? 0 : 2);
    }
    EXPECT_EQ(exitCodeOf(child), 0) << "1: the conversion failed; 2: it grew by more than 16 MiB";
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageEncodingMemory, ::testing::ValuesIn(kFormats), formatName);

}  // namespace
