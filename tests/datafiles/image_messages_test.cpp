/*
 * Checks the message box that each of the window's conversions reports. Every scenario prepares
 * its own scratch folder and runs encrypt (image to data) or decrypt (data to image) through
 * convertImageToData or convertDataToImage. The box's text, caption and kind are then compared
 * with the scenario's expected ones. A second test passes each ImageOutcome straight to
 * imageOutcomeBox, so the wording of every box is checked apart from any file handling.
 */
#include "image_samples.hpp"
#include "scratch_folder.hpp"

#include "app/window_conversions.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// A missing source and a source that is not an image both end in this same box, so its text cannot
// tell the two cases apart.
const char* const kNotAnImage = "File Not Exist (or) File Type is Not Supported as Image File Type!!";

struct Expected {
    const char* text;
    const char* caption;
    MessageKind kind;
};

// Each field is checked with its own EXPECT, so one failure reports every field that differs, not
// just the first.
void expectBox(const MessageText& message, const Expected& expected)
{
    EXPECT_EQ(message.text, expected.text);
    EXPECT_EQ(message.caption, expected.caption);
    EXPECT_EQ(message.kind, expected.kind);
}

// The name becomes the test's suffix through the instantiation's name generator, so it may hold
// only letters, digits and underscores.
struct Scenario {
    const char* name;
    // Prepares the folder and runs one of the window's conversions in it.
    std::function<WindowReport(const ScratchFolder&)> run;
    Expected message;
};

// A fresh progress object is made for each call; only the returned report's box is checked, not
// the progress.
WindowReport encrypt(const std::string& source, const std::string& target)
{
    ConversionProgress progress;
    return convertImageToData(source, target, progress);
}

WindowReport decrypt(const std::string& source, const std::string& target)
{
    ConversionProgress progress;
    return convertDataToImage(source, target, progress);
}

// A 3 x 2 pattern saved as PNG gives a source that should convert; the path is returned for use as
// the source.
std::string sourceImage(const ScratchFolder& folder)
{
    saveImage(patternImage(3, 2), folder.path("source.png"));
    return folder.path("source.png");
}

// The bytes are written as they are, so a scenario can feed text, a short header or a well-formed
// data file from the same helper.
std::string sourceData(const ScratchFolder& folder, const Bytes& bytes)
{
    writeBytes(folder.path("source.dat"), bytes);
    return folder.path("source.dat");
}

// Captions and kinds are not matched one to one. Successes use "Info" with Information, target and
// decrypt failures use "Information" with Error, and source problems use "Error" with Error.
const Scenario kScenarios[] = {
    {"ImageToDataSourceMissing", [](const ScratchFolder& f) { return encrypt(f.path("absent.png"), f.path("out.dat")); },
     {kNotAnImage, "Error", MessageKind::Error}},
    {"ImageToDataSourceNotAnImage",
     [](const ScratchFolder& f) { return encrypt(sourceData(f, {'t', 'e', 'x', 't'}), f.path("out.dat")); },
     {kNotAnImage, "Error", MessageKind::Error}},
    {"ImageToDataTargetIsFolder",
     [](const ScratchFolder& f) {
         // A directory already sits at the target path, so the data file cannot be written there
         // and the encrypt failure box is expected.
         fs::create_directory(fs::u8path(f.path("folder")));
         return encrypt(sourceImage(f), f.path("folder"));
     },
     {"Failed To Encrypt.", "Information", MessageKind::Error}},
    {"ImageToDataTargetInMissingFolder",
     [](const ScratchFolder& f) { return encrypt(sourceImage(f), f.path("no such folder/out.dat")); },
     {"Failed To Encrypt.", "Information", MessageKind::Error}},
    {"ImageToDataWritten", [](const ScratchFolder& f) { return encrypt(sourceImage(f), f.path("out.dat")); },
     {"Successfully Encrypted!!", "Info", MessageKind::Information}},
    {"DataToImageSourceMissing", [](const ScratchFolder& f) { return decrypt(f.path("absent.dat"), f.path("out.png")); },
     {"Failed To Decrypt..", "Information", MessageKind::Error}},
    {"DataToImageWritten",
     [](const ScratchFolder& f) { return decrypt(sourceData(f, imageDataFile(1, 1, {1, 2, 3, 4})), f.path("out.png")); },
     {"Successfully Decrypted!!", "Info", MessageKind::Information}},
    {"DataToImageExtensionRefused",
     [](const ScratchFolder& f) { return decrypt(sourceData(f, imageDataFile(1, 1, {1, 2, 3, 4})), f.path("out.dat")); },
     {"Failed To Decrypt..", "Information", MessageKind::Error}},
    {"DataToImageShortHeader", [](const ScratchFolder& f) { return decrypt(sourceData(f, {1, 0, 0, 0}), f.path("out.png")); },
     {"Failed To Decrypt..", "Information", MessageKind::Error}},
    {"DataToImageHeaderTooLarge",
     [](const ScratchFolder& f) { return decrypt(sourceData(f, imageDataFile(65536, 65536, {})), f.path("out.png")); },
     {"Failed To Decrypt..", "Information", MessageKind::Error}},
    {"DataToImageTargetIsFolder",
     [](const ScratchFolder& f) {
         // The ".png" name keeps the target's extension acceptable, so this failure can only come
         // from the directory in the way, unlike the ".dat" target in DataToImageExtensionRefused.
         fs::create_directory(fs::u8path(f.path("folder.png")));
         return decrypt(sourceData(f, imageDataFile(1, 1, {1, 2, 3, 4})), f.path("folder.png"));
     },
     {"Failed To Decrypt..", "Information", MessageKind::Error}},
};

// Gives the scenario's name when gtest prints a parameter, rather than the raw bytes of a struct
// that holds a std::function.
void PrintTo(const Scenario& scenario, std::ostream* out)
{
    *out << scenario.name;
}

class ImageConversionMessage : public ::testing::TestWithParam<Scenario> {};

TEST_P(ImageConversionMessage, ReportsItsBox)
{
    ScratchFolder folder;
    const WindowReport report = GetParam().run(folder);
    // ASSERT stops the test here, so the empty optional below is never dereferenced.
    ASSERT_TRUE(report.box.has_value());
    expectBox(*report.box, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, ImageConversionMessage, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

struct OutcomeMessage {
    ImageOutcome outcome;
    Expected message;
};

// The eight rows cover every outcome named here. Several outcomes share one box: SourceTooLarge
// shares the not-an-image box, and DataNotReadable, HeaderTooLarge and ImageNotSaved share the
// decrypt failure box.
TEST(ImageOutcomeMessage, EveryOutcomeHasItsBox)
{
    const OutcomeMessage table[] = {
        {ImageOutcome::DataWritten, {"Successfully Encrypted!!", "Info", MessageKind::Information}},
        {ImageOutcome::SourceNotImage, {kNotAnImage, "Error", MessageKind::Error}},
        {ImageOutcome::SourceTooLarge, {kNotAnImage, "Error", MessageKind::Error}},
        {ImageOutcome::TargetNotWritable, {"Failed To Encrypt.", "Information", MessageKind::Error}},
        {ImageOutcome::ImageWritten, {"Successfully Decrypted!!", "Info", MessageKind::Information}},
        {ImageOutcome::DataNotReadable, {"Failed To Decrypt..", "Information", MessageKind::Error}},
        {ImageOutcome::HeaderTooLarge, {"Failed To Decrypt..", "Information", MessageKind::Error}},
        {ImageOutcome::ImageNotSaved, {"Failed To Decrypt..", "Information", MessageKind::Error}},
    };
    for (const OutcomeMessage& row : table) {
        // The outcome's number is added to any failure message so it shows which row of the table
        // failed.
        SCOPED_TRACE(static_cast<int>(row.outcome));
        expectBox(imageOutcomeBox(row.outcome), row.message);
    }
}

}  // namespace
