/*
 * Tests PreviewWorker through a reader that logs every path it is asked for and passes real files
 * on to previewFile. The fixture saves two PNGs, 8 and 16 pixels wide, so a preview's width tells
 * which file was read. Each test shows requests and then polls worker.state() until facts appear
 * or ten seconds pass. It compares the logged paths to learn which requests reached the reader.
 * The reader runs while the test thread goes on showing and polling, so the log is kept behind a
 * mutex.
 */
#include "preview_test_files.hpp"

#include "preview/preview_worker.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Records every reading; a path named "slow" reads until it is cancelled.
class RecordingReader {
public:
    PreviewFacts operator()(const PreviewRequest& request, ConversionProgress* progress)
    {
        {
            // The lock is needed because paths() is called from the test thread while the worker
            // may still be appending.
            const std::lock_guard<std::mutex> lock(mutex_);
            paths_.push_back(request.path);
        }
        // "slow" stands for a long read: it spins in 1 ms steps until the worker sets
        // cancelRequested, then returns incomplete facts. It relies on progress being non-null for
        // this path.
        if (request.path == "slow") {
            while (!progress->cancelRequested)
                std::this_thread::sleep_for(1ms);
            PreviewFacts cancelled;
            cancelled.complete = false;
            return cancelled;
        }
        // Every other path is read for real, so the facts carry the file's actual width.
        return previewFile(request, progress);
    }

    std::vector<std::string> paths() const
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Returns a copy, so the caller compares it without holding the lock.
        return paths_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

// Polls every 5 ms for up to ten seconds; a null result means no facts arrived, and the
// ASSERT_TRUE after each call turns that into a failure.
std::shared_ptr<const PreviewFacts> waitForFacts(PreviewWorker& worker)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto facts = worker.state().facts)
            return facts;
        std::this_thread::sleep_for(5ms);
    }
    return nullptr;
}

class PreviewWorkerTest : public ::testing::Test {
protected:
    PreviewWorkerTest()
    {
        first = savedImage(folder, redAndBlue(8, 8, 0), "first.png");
        second = savedImage(folder, redAndBlue(16, 8, 0), "second.png");
    }

    // The lambda captures this, so the worker calls the fixture's one RecordingReader and the test
    // reads the same log; each worker is a local of the test body and so ends before the fixture
    // does.
    PreviewWorker::Reader reader()
    {
        return [this](const PreviewRequest& request, ConversionProgress* progress) {
            return recording(request, progress);
        };
    }

    ScratchFolder folder;
    std::string first, second;
    RecordingReader recording;
};

TEST_F(PreviewWorkerTest, ReadsOnlyOnceTheFieldHasRested)
{
    // With a 200 ms delay and a new path every 50 ms, each show comes before the previous one has
    // rested long enough, so only the last path, first, may ever be read.
    PreviewWorker worker(reader(), 200ms);
    // Typing: a new path every 50 ms, each replacing the last before the delay is up.
    for (const std::string& path : {folder.path("f"), folder.path("fi"), folder.path("fir"), first}) {
        worker.show({path, PreviewMode::MediaFile});
        std::this_thread::sleep_for(50ms);
    }
    // Only 50 ms have passed since the last show, under the 200 ms delay, so nothing may have been
    // read yet.
    EXPECT_TRUE(recording.paths().empty());
    const auto facts = waitForFacts(worker);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->width, 8u);
    EXPECT_EQ(recording.paths(), std::vector<std::string>{first});
    // The first takeNews sees the new facts; a second call with no reading in between must see
    // none.
    EXPECT_TRUE(worker.takeNews());
    EXPECT_FALSE(worker.takeNews());
}

TEST_F(PreviewWorkerTest, AChangedFieldCancelsTheReadingOfTheOldOne)
{
    PreviewWorker worker(reader(), 10ms);
    // A 10 ms delay, then a wait of up to 5 s for state().reading, so the slow read is surely
    // under way before the second show replaces it.
    worker.show({"slow", PreviewMode::MediaFile});
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!worker.state().reading && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(worker.state().reading);
    EXPECT_FALSE(worker.state().facts);
    worker.show({second, PreviewMode::MediaFile});
    const auto facts = waitForFacts(worker);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->width, 16u);
    // The slow read was started and then cancelled, and the only facts published are the 16-wide
    // second image's.
    EXPECT_EQ(recording.paths(), (std::vector<std::string>{"slow", second}));
}

TEST_F(PreviewWorkerTest, DestroyingTheWorkerStopsAReading)
{
    const auto start = std::chrono::steady_clock::now();
    {
        // A zero delay starts the slow read at once; the slow reader only returns when cancelled,
        // so the block ends within 2 s only if destroying the worker cancels it.
        PreviewWorker worker(reader(), 0ms);
        worker.show({"slow", PreviewMode::MediaFile});
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(PreviewWorkerTest, TheSameFileIsNotReadTwiceUntilItChanges)
{
    PreviewWorker worker(reader(), 0ms);
    const auto showAndWait = [&](const std::string& path, PreviewMode mode = PreviewMode::MediaFile) {
        worker.show({path, mode});
        return waitForFacts(worker);
    };
    ASSERT_TRUE(showAndWait(first));
    ASSERT_TRUE(showAndWait(second));
    const auto again = showAndWait(first);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->width, 8u);
    // Showing first again after second gives width 8 with no third reading, so facts read earlier
    // come back without calling the reader.
    EXPECT_EQ(recording.paths(), (std::vector<std::string>{first, second}));

    // The same path in another mode is another preview.
    ASSERT_TRUE(showAndWait(first, PreviewMode::ImageData));
    // The ImageData request for the same path is a third reading.
    EXPECT_EQ(recording.paths().size(), 3u);

    // A new modification time reads it again, and shows the new content.
    savedImage(folder, redAndBlue(32, 8, 0), "first.png");
    // Moves the modification time 10 s ahead, so the rewrite counts as a change even if it lands
    // within the file system's timestamp resolution.
    std::filesystem::last_write_time(first, std::filesystem::last_write_time(first) + 10s);
    ASSERT_TRUE(showAndWait(second));
    const auto changed = showAndWait(first);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->width, 32u);
    // The log ends with two readings of first: the ImageData one and the one after the change.
    EXPECT_EQ(recording.paths(), (std::vector<std::string>{first, second, first, first}));
}

TEST_F(PreviewWorkerTest, AFailingReaderShowsNothingInsteadOfEndingTheProgram)
{
    // The reader throws; the worker must turn that into facts of kind Nothing, since an exception
    // leaving a thread's function calls std::terminate.
    PreviewWorker worker([](const PreviewRequest&, ConversionProgress*) -> PreviewFacts { throw std::bad_alloc(); },
                         0ms);
    worker.show({first, PreviewMode::MediaFile});
    const auto facts = waitForFacts(worker);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->kind, PreviewKind::Nothing);
}

}  // namespace
