// The window's batch in-process: what it refuses before writing, and a close while it runs.

#include "datafiles/data_files.hpp"
#include "datafiles/scratch_folder.hpp"
#include "support/converter_app_fixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

class WindowBatchTest : public ConverterAppTest {
protected:
    // Frames until the batch's files are listed; false if they never are.
    bool listed()
    {
        // Up to 500 frames 10 ms apart give the listing time to end; one more frame follows either
        // way before the check.
        for (int i = 0; i < 500 && app->listingBatch(); ++i) {
            driver.frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        driver.frame();
        return !app->listingBatch();
    }

    void write(const std::string& name, const Bytes& bytes)
    {
        // Creates the parent folders first, so nested names such as in/a.dat can be written.
        std::filesystem::create_directories(std::filesystem::path(folder.path(name)).parent_path());
        writeBytes(folder.path(name), bytes);
    }

    ScratchFolder folder;
};

TEST_F(WindowBatchTest, TargetFolderThatCannotBeCreatedRefusesTheBatchBeforeWriting)
{
    write("in/a.dat", imageDataFile(1, 1, {1, 2, 3, 4}));
    // "taken" is an ordinary file, so no folder can be made beneath it.
    write("taken", {'x'});
    app->activePanel = 1;
    // Dropping a folder onto the decrypt panel makes it a batch.
    ASSERT_TRUE(app->takeFileDrop({{folder.path("in")}, DropRefusal::NotRefused}));
    ASSERT_TRUE(listed());
    setPathText(app->decryptTargetPath, folder.path("taken/out"));
    app->runDecrypt();
    // The batch is refused at once: no conversion starts, and the reason is in the result line.
    EXPECT_FALSE(app->converting());
    EXPECT_EQ(app->resultLine(), "Nothing converted: the target folder " + folder.path("taken/out") + " cannot be created");
    // Only the inputs remain; no output folder or file was made.
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in", "in/a.dat", "taken"}));
}

TEST_F(WindowBatchTest, CloseWhileConvertingKeepsFinishedFilesAndLeavesNothingPartial)
{
    write("in/a.dat", audioDataFile(8000, 1, knownSamples(8)));
    // b.dat holds 300 s of stereo at 44100 Hz, so it is still being converted when the small a.dat
    // is finished.
    write("in/b.dat", audioDataFile(44100, 2, Samples(44100 * 2 * 300, 500)));
    app->activePanel = 1;
    app->decryptMode = 1;
    ASSERT_TRUE(app->takeFileDrop({{folder.path("in/a.dat"), folder.path("in/b.dat")}, DropRefusal::NotRefused}));
    ASSERT_TRUE(listed());
    setPathText(app->decryptTargetPath, folder.path("out"));
    app->runDecrypt();
    ASSERT_TRUE(app->converting());
    // a.wav is done once the small file is; b.wav is still being written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits up to 20 s for a.wav, then cancels while b.wav is still being written.
    while (!std::filesystem::exists(folder.path("out/a.wav")) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app->cancelConversion();
    EXPECT_FALSE(app->converting());
    // The finished a.wav stays, and no partial b.wav is left behind.
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"in", "in/a.dat", "in/b.dat", "out", "out/a.wav"}));
}

}  // namespace
