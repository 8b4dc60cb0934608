#include "image_samples.hpp"
#include "scratch_folder.hpp"

#include "app/window_conversions.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>

namespace fs = std::filesystem;

namespace {

class ImageTargetRefusedOnLinux : public ::testing::TestWithParam<Direction> {};

TEST_P(ImageTargetRefusedOnLinux, WhenItIsAPipe)
{
    // Replacing it by a rename would drop the pipe; opening it to probe would wait for a reader.
    ScratchFolder folder;
    const std::string source = validSource(GetParam(), folder);
    ASSERT_EQ(mkfifo(folder.path("target.png").c_str(), 0600), 0);
    const std::vector<std::string> before = folder.entries();

    EXPECT_EQ(convert(GetParam(), source, folder.path("target.png")), targetRefused(GetParam()));

    EXPECT_TRUE(fs::is_fifo(fs::u8path(folder.path("target.png"))));
    EXPECT_EQ(folder.entries(), before);
}

TEST_P(ImageTargetRefusedOnLinux, WhenItIsReadOnly)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root from writing";
    ScratchFolder folder;
    const std::string source = validSource(GetParam(), folder);
    writeBytes(folder.path("target.png"), kPreviousTarget);
    fs::permissions(fs::u8path(folder.path("target.png")), fs::perms::owner_read);
    const std::vector<std::string> before = folder.entries();

    EXPECT_EQ(convert(GetParam(), source, folder.path("target.png")), targetRefused(GetParam()));

    EXPECT_EQ(readBytes(folder.path("target.png")), kPreviousTarget);
    EXPECT_EQ(folder.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Directions, ImageTargetRefusedOnLinux,
                         ::testing::Values(Direction::ImageToData, Direction::DataToImage),
                         [](const auto& info) {
                             return info.param == Direction::ImageToData ? "ImageToData" : "DataToImage";
                         });

// Files may grow only to `bytes` while it lives; a write past that fails instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

struct WriteFailureCase {
    const char* name;
    sf::Image image;
    const char* sourceName;
    rlim_t sizeLimit;
};

// Blocks are written on a second thread: a failed write is known only at the next block or at
// the end, and must still stop the conversion.
const WriteFailureCase kWriteFailureCases[] = {
    // 16392 bytes, written in the one block at the end.
    {"OnlyBlock", patternImage(64, 64), "source.png", 4096},
    // Three blocks of 2 MiB from the bottom up; the first one written already lies past the limit.
    {"FirstOfThreeBottomUpBlocks", opaquePatternImage(1100, 1000), "source.bmp", 1 << 20},
    // Three blocks from the top; the second one crosses the limit.
    {"SecondOfThreeBlocks", patternImage(1100, 1000), "source.tga", 3 << 20},
};

void PrintTo(const WriteFailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class ImageToDataWriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(ImageToDataWriteFailure, LeavesNeitherPartialFileNorBrokenTarget)
{
    ScratchFolder folder;
    const std::string source = folder.path(GetParam().sourceName);
    saveImage(GetParam().image, source);
    writeBytes(folder.path("image.dat"), kPreviousTarget);
    const std::vector<std::string> before = folder.entries();
    ImageOutcome outcome;
    WindowReport report;
    {
        FileSizeLimit limit(GetParam().sizeLimit);
        outcome = imageFileToData(source, folder.path("image.dat"));
        ConversionProgress progress;
        report = convertImageToData(source, folder.path("image.dat"), progress);
    }

    EXPECT_EQ(outcome, ImageOutcome::TargetNotWritable);
    EXPECT_EQ(readBytes(folder.path("image.dat")), kPreviousTarget);
    EXPECT_EQ(folder.entries(), before);
    ASSERT_TRUE(report.box.has_value());
    EXPECT_EQ(report.box->text, "Failed To Encrypt.");
    EXPECT_EQ(report.box->caption, "Information");
    EXPECT_EQ(report.box->kind, MessageKind::Error);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ImageToDataWriteFailure, ::testing::ValuesIn(kWriteFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
