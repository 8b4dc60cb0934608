/*
 * Checks that a conversion in either direction fails with the expected ImageOutcome and leaves the
 * folder as it found it. Each BadInput builds its source in a fresh ScratchFolder, names a target
 * and gives the outcome expected from convert. ImageBadInput runs every case and compares the
 * folder's entries before and after. ImageBadInputOverFile reruns the cases whose target can
 * already exist, with a previous target in place, and checks that those bytes survive.
 * ImageTargetRefused makes the target a folder in both directions.
 */
#include "image_samples.hpp"
#include "scratch_folder.hpp"

#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// A failure case: which way to convert, how to make the source, where to write and what outcome to
// expect.
struct BadInput {
    const char* name;
    // The direction decides which conversion convert runs, and so how the source and target are
    // judged.
    Direction direction;
    // Makes the source in the folder; returns the source path.
    std::function<std::string(const ScratchFolder&)> source;
    // The target's name in the folder, or "" for an empty target path.
    const char* target;
    ImageOutcome outcome;
};

std::string imageSource(const ScratchFolder& folder)
{
    return validSource(Direction::ImageToData, folder);
}

std::string dataSource(const ScratchFolder& folder)
{
    return validSource(Direction::DataToImage, folder);
}

// The bytes are captured by value, so the returned function stays usable after this call. Each
// call rewrites source.bin.
std::function<std::string(const ScratchFolder&)> fileWith(Bytes bytes)
{
    return [bytes](const ScratchFolder& folder) {
        writeBytes(folder.path("source.bin"), bytes);
        return folder.path("source.bin");
    };
}

// Only 64 bytes of pixels follow the header, so these cases fail on their sides, whatever pixels a
// full file would need.
std::function<std::string(const ScratchFolder&)> header(std::uint32_t width, std::uint32_t height)
{
    return fileWith(imageDataFile(width, height, Bytes(64, 0x5A)));
}

std::string missingSource(const ScratchFolder& folder)
{
    return folder.path("absent.bin");
}

std::string emptySourcePath(const ScratchFolder&)
{
    return "";
}

// The folder is named like a PNG image, so only its being a folder can make it an unreadable
// source.
std::string folderSource(const ScratchFolder& folder)
{
    fs::create_directory(fs::u8path(folder.path("source folder.png")));
    return folder.path("source folder.png");
}

// DataTallOverLimit reaches the same 2^32 bytes as the wide case: 2^30 rows x 1 pixel x 4 bytes.
// The three-byte and seven-byte files are too short to hold two 32-bit sides.
const BadInput kBadInputs[] = {
    {"ImageMissing", Direction::ImageToData, missingSource, "image.dat", ImageOutcome::SourceNotImage},
    {"ImagePathEmpty", Direction::ImageToData, emptySourcePath, "image.dat", ImageOutcome::SourceNotImage},
    {"ImageIsText", Direction::ImageToData, fileWith({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}),
     "image.dat", ImageOutcome::SourceNotImage},
    {"ImageIsEmptyFile", Direction::ImageToData, fileWith({}), "image.dat", ImageOutcome::SourceNotImage},
    {"ImageIsFolder", Direction::ImageToData, folderSource, "image.dat", ImageOutcome::SourceNotImage},
    {"DataTargetInMissingFolder", Direction::ImageToData, imageSource, "no such folder/image.dat",
     ImageOutcome::TargetNotWritable},
    {"DataTargetPathEmpty", Direction::ImageToData, imageSource, "", ImageOutcome::TargetNotWritable},

    {"DataMissing", Direction::DataToImage, missingSource, "image.png", ImageOutcome::DataNotReadable},
    {"DataPathEmpty", Direction::DataToImage, emptySourcePath, "image.png", ImageOutcome::DataNotReadable},
    {"DataEmpty", Direction::DataToImage, fileWith({}), "image.png", ImageOutcome::ImageNotSaved},
    {"DataOfThreeBytes", Direction::DataToImage, fileWith({2, 0, 0}), "image.png", ImageOutcome::ImageNotSaved},
    {"DataOfSevenBytes", Direction::DataToImage, fileWith({2, 0, 0, 0, 1, 0, 0}), "image.png",
     ImageOutcome::ImageNotSaved},
    {"DataWidthZero", Direction::DataToImage, header(0, 4), "image.png", ImageOutcome::ImageNotSaved},
    {"DataHeightZero", Direction::DataToImage, header(4, 0), "image.png", ImageOutcome::ImageNotSaved},
    // 2^32 bytes of pixels, one pixel over what sf::Image can size.
    {"DataWideOverLimit", Direction::DataToImage, header(65536, 16384), "image.png", ImageOutcome::HeaderTooLarge},
    {"DataTallOverLimit", Direction::DataToImage, header(1, 0x40000000), "image.png", ImageOutcome::HeaderTooLarge},
    // width x height x 4 is exactly 2^64: it wraps to 0 in 64-bit arithmetic.
    {"DataWrapsIn64Bits", Direction::DataToImage, header(0x80000000, 0x80000000), "image.png",
     ImageOutcome::HeaderTooLarge},
    {"DataLargestHeader", Direction::DataToImage, header(0xFFFFFFFF, 0xFFFFFFFF), "image.png",
     ImageOutcome::HeaderTooLarge},
    {"ImageTargetExtensionUnknown", Direction::DataToImage, dataSource, "image.dat", ImageOutcome::ImageNotSaved},
    {"ImageTargetExtensionMissing", Direction::DataToImage, dataSource, "image", ImageOutcome::ImageNotSaved},
    {"ImageTargetInMissingFolder", Direction::DataToImage, dataSource, "no such folder/image.png",
     ImageOutcome::ImageNotSaved},
    {"ImageTargetPathEmpty", Direction::DataToImage, dataSource, "", ImageOutcome::ImageNotSaved},
};

void PrintTo(const BadInput& input, std::ostream* out)
{
    *out << input.name;
}

class ImageBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(ImageBadInput, FailsAndLeavesNoFileBehind)
{
    const BadInput& input = GetParam();
    ScratchFolder folder;
    const std::string source = input.source(folder);
    // An empty target name means an empty path, not the folder's own path.
    const std::string target = *input.target ? folder.path(input.target) : "";
    // The snapshot is taken after the source is made, so only files the conversion adds or removes
    // count.
    const std::vector<std::string> before = folder.entries();

    EXPECT_EQ(convert(input.direction, source, target), input.outcome);

    EXPECT_EQ(folder.entries(), before) << "no target and no temporary file is left";
}

class ImageBadInputOverFile : public ::testing::TestWithParam<BadInput> {};

TEST_P(ImageBadInputOverFile, LeavesTheExistingTargetAsItWas)
{
    const BadInput& input = GetParam();
    // casesOverAFile never passes an empty name here.
    const std::string name = input.target;
    ScratchFolder folder;
    const std::string source = input.source(folder);
    writeBytes(folder.path(name), kPreviousTarget);
    const std::vector<std::string> before = folder.entries();

    EXPECT_EQ(convert(input.direction, source, folder.path(name)), input.outcome);

    EXPECT_EQ(readBytes(folder.path(name)), kPreviousTarget);
    EXPECT_EQ(folder.entries(), before);
}

// The cases whose target can be an existing file: not empty, not inside a missing folder.
std::vector<BadInput> casesOverAFile()
{
    // Cases whose target contains '/' point into a missing folder, and those with an empty target
    // name have nothing to put in place, so both are left out.
    std::vector<BadInput> cases;
    for (const BadInput& input : kBadInputs)
        if (*input.target && !std::strchr(input.target, '/'))
            cases.push_back(input);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Cases, ImageBadInputOverFile, ::testing::ValuesIn(casesOverAFile()),
                         [](const auto& info) { return std::string(info.param.name); });

class ImageTargetRefused : public ::testing::TestWithParam<Direction> {};

TEST_P(ImageTargetRefused, WhenItIsAFolder)
{
    ScratchFolder folder;
    // A valid source makes the target the only thing that can be refused.
    const std::string source = validSource(GetParam(), folder);
    // Named like an image so that only its being a folder can refuse it.
    fs::create_directory(fs::u8path(folder.path("target.png")));
    const std::vector<std::string> before = folder.entries();

    // targetRefused gives each direction's own outcome for a target that is a folder.
    EXPECT_EQ(convert(GetParam(), source, folder.path("target.png")), targetRefused(GetParam()));

    // The folder must still be a folder and not be replaced by a file.
    EXPECT_TRUE(fs::is_directory(fs::u8path(folder.path("target.png"))));
    EXPECT_EQ(folder.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(Directions, ImageTargetRefused,
                         ::testing::Values(Direction::ImageToData, Direction::DataToImage),
                         [](const auto& info) {
                             return info.param == Direction::ImageToData ? "ImageToData" : "DataToImage";
                         });

}  // namespace
