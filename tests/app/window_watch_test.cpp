// "Keep converting on change" in-process, and the batch's options as one file takes them.

#include "app/window_conversions.hpp"
#include "datafiles/conversion_report.hpp"
#include "datafiles/data_files.hpp"
#include "datafiles/scratch_folder.hpp"
#include "support/converter_app_fixture.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace {

// The box below the image options of the batch's list.
const ImVec2 kKeepConverting(276, 85);

// "<name> converted at 14:02:11"
bool convertedLine(const std::string& line, const std::string& name)
{
    // The line must be exactly the prefix plus eight characters. For "a.dat" the prefix "a.dat
    // converted at " has 19 characters, so "a.dat converted at 14:02:11" (27) passes and the same
    // line with "14:02" fails.
    const std::string start = name + " converted at ";
    if (line.size() != start.size() + 8 || line.compare(0, start.size(), start) != 0)
        return false;
    const std::string time = line.substr(start.size());
    // Positions 2 and 5, where i % 3 == 2, must be colons and the other six must be digits. Only
    // the shape is checked, so "99:99:99" also passes. The cast to unsigned char keeps
    // std::isdigit defined for bytes above 127.
    for (std::size_t i = 0; i < time.size(); ++i)
        if (i % 3 == 2 ? time[i] != ':' : !std::isdigit(static_cast<unsigned char>(time[i])))
            return false;
    return true;
}

// Each test gets its own ScratchFolder, plus the app and driver from ConverterAppTest.
class WindowWatchTest : public ConverterAppTest {
protected:
    bool listed()
    {
        // Draws frames until the app no longer reports a listing in progress. The result is false
        // if framesUntil gives up first.
        return driver.framesUntil([this] { return !app->listingBatch(); });
    }

    // A folder "in" holding a.dat typed into Decrypt's source, "out" into its target, and listed.
    bool listedOneDataFileOnDecrypt()
    {
        // Only "in" is made here. "out" is left for the app to create.
        std::filesystem::create_directories(folder.path("in"));
        // A 2 x 1 image: 8 bytes, four for each pixel.
        writeBytes(folder.path("in/a.dat"), imageDataFile(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}));
        app->activePanel = 1;
        setPathText(app->decryptSourcePath, folder.path("in"));
        setPathText(app->decryptTargetPath, folder.path("out"));
        // One frame lets the app pick up the typed fields and begin listing. listed() then waits
        // for that listing to finish.
        driver.frame();
        return listed();
    }

    // Frames, as the program's loop draws them, until done() holds or seconds have passed.
    bool framesFor(double seconds, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            driver.frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    ScratchFolder folder;
};

TEST_F(WindowWatchTest, FollowsTheFolderUntilTheSourceFieldChanges)
{
    ASSERT_TRUE(listedOneDataFileOnDecrypt());
    // Starts the watch from the box at kKeepConverting on the listed batch.
    driver.click(kKeepConverting);
    ASSERT_TRUE(app->batch.watching());
    // The last result line is printed on failure, so a timeout shows what the app reported
    // instead.
    ASSERT_TRUE(framesFor(20, [&] { return convertedLine(app->resultLine(), "a.dat"); })) << app->resultLine();
    EXPECT_TRUE(std::filesystem::exists(folder.path("out/a.png")));
    EXPECT_FALSE(app->converting()) << "a watch must leave the panels to the user";

    // One frame after the source field changes must be enough to end the watch.
    setPathText(app->decryptSourcePath, folder.path("elsewhere"));
    driver.frame();
    EXPECT_FALSE(app->batch.watching());
    // b.dat is written only after the watch has ended. One second of frames then gives a watch
    // that was still running a chance to convert it. The expected entries, with no out/b.png, show
    // it did not.
    writeBytes(folder.path("in/b.dat"), imageDataFile(1, 1, {9, 9, 9, 9}));
    framesFor(1.0, [] { return false; });
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in", "in/a.dat", "in/b.dat", "out", "out/a.png"}));
}

// Another target folder typed while the watch goes on, or another mode, ends it rather than
// writing into each prefix of the folder's name as it is typed.
TEST_F(WindowWatchTest, EndsWhenTheTargetFolderOrTheModeChanges)
{
    ASSERT_TRUE(listedOneDataFileOnDecrypt());
    // Each change is tried in its own round. The target and mode are reset at the top of each
    // round, because the first change leaves the target at "o".
    const std::function<void()> changes[] = {
        [this] { setPathText(app->decryptTargetPath, folder.path("o")); },
        [this] { app->decryptMode = 1; },
    };
    for (const auto& change : changes) {
        setPathText(app->decryptTargetPath, folder.path("out"));
        app->decryptMode = 0;
        // The restored fields need a frame to be taken in before the click starts a new watch.
        driver.frame();
        driver.click(kKeepConverting);
        ASSERT_TRUE(app->batch.watching());
        ASSERT_TRUE(framesFor(20, [&] { return std::filesystem::exists(folder.path("out/a.png")); }));
        change();
        driver.frame();
        EXPECT_FALSE(app->batch.watching());
        // The output is removed and the source is rewritten with other content. A watch that had
        // survived the change would then write out/a.png again, or write into "o". The expected
        // set allows neither.
        std::filesystem::remove(folder.path("out/a.png"));
        writeBytes(folder.path("in/a.dat"), imageDataFile(1, 1, {9, 9, 9, 9}));
        framesFor(1.0, [] { return false; });
        EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in", "in/a.dat", "out"}));
    }
}

TEST_F(WindowWatchTest, ClashEndsTheWatchBeforeAnythingIsWritten)
{
    // Both images are made from one 1 x 1 data file. The data file is then removed, so "in" holds
    // only the two same-stem images.
    std::filesystem::create_directories(folder.path("in"));
    // tile.png and tile.bmp would both write tile.dat.
    writeBytes(folder.path("pixel.dat"), imageDataFile(1, 1, {1, 2, 3, 4}));
    ASSERT_TRUE(succeeded(
        runConversion({ConversionKind::DataToImage, folder.path("pixel.dat"), folder.path("in/tile.png"), {}}, nullptr)));
    std::filesystem::copy_file(folder.path("in/tile.png"), folder.path("in/tile.bmp"));
    std::filesystem::remove(folder.path("pixel.dat"));
    setPathText(app->encryptSourcePath, folder.path("in"));
    setPathText(app->encryptTargetPath, folder.path("out"));
    driver.frame();
    ASSERT_TRUE(listed());
    driver.click(kKeepConverting);
    // Here the watch must end by itself once it finds the clash.
    ASSERT_TRUE(framesFor(20, [&] { return !app->batch.watching(); }));
    // rfind with position 0 returns 0 only when the line starts with the prefix.
    EXPECT_EQ(app->resultLine().rfind("Nothing converted: ", 0), 0u) << app->resultLine();
    EXPECT_NE(app->resultLine().find("would be written from both"), std::string::npos) << app->resultLine();
    // Nothing lands under "out", even though the folder itself exists.
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in", "in/tile.png", "in/tile.bmp", "out"}));
}

TEST_F(WindowWatchTest, PreviewOfOneFileSaysWhichOptionsApply)
{
    // Zero wide: its preview has words and no thumbnail, which would need the window's GL context.
    writeBytes(folder.path("a.dat"), imageDataFile(0, 1, {}));
    setPathText(app->decryptSourcePath, folder.path("a.dat"));
    app->activePanel = 1;
    const auto previewText = [this] {
        const ImGuiWindow* preview = ImGuiDriver::window("Preview");
        return preview != nullptr && preview->Active ? ImGuiDriver::drawnText(preview) : std::string();
    };
    ASSERT_TRUE(driver.framesUntil([&] { return !previewText().empty(); }));
    // With every option at its default, the preview shows no "Options" line at all.
    EXPECT_EQ(previewText().find("Options"), std::string::npos) << "no option set, no line: " << previewText();

    app->imageOptions.flipY = true;
    app->imageOptions.premultiply = true;  // Encrypt's, not Decrypt's
    app->imageOptions.quality = 80;
    setPathText(app->decryptTargetPath, folder.path("a.png"));
    driver.frame();
    // Of the three chosen options, only flipY applies to a Decrypt into PNG, shown as "fliprows".
    EXPECT_NE(previewText().find("Options:fliprows"), std::string::npos) << previewText();
    EXPECT_EQ(previewText().find("premultiply"), std::string::npos) << previewText();
    EXPECT_EQ(previewText().find("quality"), std::string::npos) << "PNG has no quality: " << previewText();
    setPathText(app->decryptTargetPath, folder.path("a.webp"));
    driver.frame();
    // A WebP target also takes quality. The names are joined by a comma with no space, and the
    // number follows "quality" directly.
    EXPECT_NE(previewText().find("Options:fliprows,quality80"), std::string::npos) << previewText();
    app->decryptMode = 1;
    driver.frame();
    // Mode 1 on Decrypt drops the whole options line, even with flipY and quality still set.
    EXPECT_EQ(previewText().find("Options"), std::string::npos) << "sounds take no image option: " << previewText();
}

// name is both the generated test name and the text PrintTo shows. chosen is what the user picked
// and applied is what applicableOptions must keep.
struct ApplicableCase {
    const char* name;
    bool encrypt;
    const char* target;
    ImageDataOptions chosen;
    ImageDataOptions applied;
};

// Builds an ImageDataOptions with all four fields set, so each case spells out every value.
ImageDataOptions options(bool flipY, bool premultiply, bool unpremultiply, int quality)
{
    ImageDataOptions o;
    o.flipY = flipY;
    o.premultiply = premultiply;
    o.unpremultiply = unpremultiply;
    o.quality = quality;
    return o;
}

// Makes gtest print a case by its name instead of a dump of its bytes.
void PrintTo(const ApplicableCase& c, std::ostream* out)
{
    *out << c.name;
}

class Applicable : public ::testing::TestWithParam<ApplicableCase> {};

// As the command line takes them: what it would refuse for this direction and target is left out.
TEST_P(Applicable, KeepsWhatTheDirectionAndTargetTake)
{
    const ApplicableCase& c = GetParam();
    const ImageDataOptions applied = applicableOptions(c.encrypt, c.target, c.chosen);
    EXPECT_EQ(applied.flipY, c.applied.flipY);
    EXPECT_EQ(applied.premultiply, c.applied.premultiply);
    EXPECT_EQ(applied.unpremultiply, c.applied.unpremultiply);
    EXPECT_EQ(applied.quality, c.applied.quality);
    // anyOption must agree with the expected options as well, so a result that compares equal
    // field by field cannot still disagree on whether any option is set.
    EXPECT_EQ(anyOption(applied), anyOption(c.applied));
}

// For example, the first case picks all options with quality 70 for Encrypt into a.dat. Flip and
// premultiply are kept, and unpremultiply and quality come back as false and 0. ".JPG" shows that
// an upper-case extension with no stem still counts as JPEG. Case names must be unique
// identifiers, since they become the test names.
INSTANTIATE_TEST_SUITE_P(Cases, Applicable,
                         ::testing::Values(
                             ApplicableCase{"EncryptTakesFlipAndPremultiply", true, "a.dat", options(true, true, true, 70),
                                            options(true, true, false, 0)},
                             ApplicableCase{"DecryptTakesFlipAndUnpremultiply", false, "a.png", options(true, true, true, 70),
                                            options(true, false, true, 0)},
                             ApplicableCase{"QualityGoesToWebp", false, "a.webp", options(false, false, false, 55),
                                            options(false, false, false, 55)},
                             ApplicableCase{"QualityGoesToJpegByExtensionAlone", false, ".JPG",
                                            options(false, false, false, 1), options(false, false, false, 1)},
                             ApplicableCase{"UnpremultiplyFromADecryptBatchIsNoEncryptOption", true, "a.dat",
                                            options(false, false, true, 90), options(false, false, false, 0)},
                             ApplicableCase{"NoneChosenIsNoneApplied", false, "a.webp", options(false, false, false, 0),
                                            options(false, false, false, 0)}),
                         [](const ::testing::TestParamInfo<ApplicableCase>& info) { return std::string(info.param.name); });

}  // namespace
