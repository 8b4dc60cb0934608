#include "audio_data_test_files.hpp"
#include "small_disk_linux.hpp"

#include "datafiles/audio_data.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <set>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// 800 KB of stereo samples: several blocks, and over 100 KB in any of the formats.
constexpr std::size_t kFrames = 200000;

using Conversion = AudioOutcome (*)(const std::string&, const std::string&, ConversionProgress*);

struct FullDiskCase {
    const char* name;
    bool toData;
    const char* targetExtension;
    unsigned kibibytes;  // the file size limit, or the size of the file system

    bool room() const { return kibibytes >= kRoomy; }
    static constexpr unsigned kRoomy = 16 * 1024;
};

void PrintTo(const FullDiskCase& disk, std::ostream* out)
{
    *out << disk.name << ": to ." << disk.targetExtension << " in " << disk.kibibytes << " KiB";
}

// The source in the scratch folder, of noise-like samples that FLAC cannot squeeze.
std::string makeSource(const ScratchFolder& folder, bool toData)
{
    const Samples samples = knownSamples(kFrames * 2);
    if (toData) {
        EXPECT_TRUE(writeSound(folder.path("in.wav"), 44100, 2, samples));
        return "in.wav";
    }
    writeBytes(folder.path("in.dat"), audioDataFile(44100, 2, samples));
    return "in.dat";
}

AudioOutcome expectedOutcome(const FullDiskCase& disk)
{
    if (!disk.room())
        return AudioOutcome::TargetNotWritable;
    return disk.toData ? AudioOutcome::DataWritten : AudioOutcome::SoundWritten;
}

class FileSizeLimit : public ::testing::TestWithParam<FullDiskCase> {};

// A file size limit makes writes fail past it as on a full disk, unseen by any free-space check:
// SFML's FLAC and Ogg encoders do not report the failed writes, so the conversion must notice all the same.
TEST_P(FileSizeLimit, failedWritesLeaveNoFileAndKeepTheTarget)
{
    const FullDiskCase& disk = GetParam();
    ScratchFolder folder;
    const std::string sourceName = makeSource(folder, disk.toData);
    const std::string targetName = std::string("out.") + disk.targetExtension;
    writeBytes(folder.path(targetName), kPreviousTarget);
    const rlim_t limit = rlim_t{disk.kibibytes} * 1024;
    const Conversion convert = disk.toData ? audioFileToData : dataToAudioFile;

    const pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        alarm(30);
        _exit(static_cast<int>(convert(folder.path(sourceName), folder.path(targetName), nullptr)));
    }
    EXPECT_EQ(exitCodeOf(child), static_cast<int>(expectedOutcome(disk)));

    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{sourceName, targetName}));
    if (disk.room()) {
        EXPECT_NE(readBytes(folder.path(targetName)), kPreviousTarget);
    } else {
        EXPECT_EQ(readBytes(folder.path(targetName)), kPreviousTarget);
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, FileSizeLimit,
                         ::testing::Values(FullDiskCase{"data_file", true, "dat", 64},
                                           FullDiskCase{"wav", false, "wav", 64},
                                           FullDiskCase{"wav_with_room", false, "wav", FullDiskCase::kRoomy},
                                           FullDiskCase{"flac", false, "flac", 64},
                                           FullDiskCase{"ogg", false, "ogg", 64},
                                           FullDiskCase{"data_file_with_room", true, "dat", FullDiskCase::kRoomy},
                                           FullDiskCase{"flac_with_room", false, "flac", FullDiskCase::kRoomy},
                                           FullDiskCase{"ogg_with_room", false, "ogg", FullDiskCase::kRoomy}),
                         [](const auto& info) { return std::string(info.param.name); });

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// A real full disk: a small tmpfs mounted in a mount namespace of the child's own, so it vanishes
// with the child. Needs the rights to mount, as root has on CI.
TEST_P(FullDisk, conversionStopsBeforeTheDiskIsFullAndKeepsTheTarget)
{
    const FullDiskCase& disk = GetParam();
    ScratchFolder folder;
    const std::string source = folder.path(makeSource(folder, disk.toData));
    const Conversion convert = disk.toData ? audioFileToData : dataToAudioFile;
    const SmallDiskReport report = convertOnSmallDisk(
        folder.path("small"), disk.kibibytes, std::string("out.") + disk.targetExtension,
        [&](const std::string& target) { return static_cast<int>(convert(source, target, nullptr)); });
    if (!report.mounted)
        GTEST_SKIP() << "no rights to mount a small file system here";

    ASSERT_TRUE(report.outcome.has_value()) << "the conversion died of a signal";
    EXPECT_EQ(*report.outcome, static_cast<int>(expectedOutcome(disk)));
    EXPECT_FALSE(report.temporaryLeft) << "a temporary file was left on the full disk";
    EXPECT_EQ(report.targetChanged, disk.room())
        << (disk.room() ? "the target was not replaced" : "the existing target was changed");
}

INSTANTIATE_TEST_SUITE_P(Writes, FullDisk,
                         ::testing::Values(FullDiskCase{"data_file", true, "dat", 256},
                                           FullDiskCase{"wav", false, "wav", 256},
                                           FullDiskCase{"flac", false, "flac", 256},
                                           FullDiskCase{"ogg", false, "ogg", 64},
                                           FullDiskCase{"data_file_with_room", true, "dat", FullDiskCase::kRoomy},
                                           FullDiskCase{"wav_with_room", false, "wav", FullDiskCase::kRoomy},
                                           FullDiskCase{"flac_with_room", false, "flac", FullDiskCase::kRoomy},
                                           FullDiskCase{"ogg_with_room", false, "ogg", FullDiskCase::kRoomy}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
