// The batch engine as the window and the command line run it: what a folder or a drop lists,
// where each file is written, and what a run does with each file.

#include "batch/batch.hpp"
#include "batch/batch_listing.hpp"
#include "batch/batch_targets.hpp"
#include "data_files.hpp"
#include "datafiles/audio_data.hpp"
#include "datafiles/image_data.hpp"

#include <SFML/Graphics/Image.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The image is filled with one half-transparent colour. Pixel (0, 0) is set to a different colour,
// so a conversion that loses position or channel order would show. An ASSERT here returns only
// from writePng, not from the test.
void writePng(const std::string& path, unsigned width, unsigned height)
{
    fs::create_directories(fs::path(path).parent_path());
    sf::Image image;
    image.create(width, height, sf::Color(10, 200, 30, 128));
    image.setPixel(0, 0, sf::Color(1, 2, 3, 4));
    // SFML picks the format by the name's extension; the file's own name may have another.
    ASSERT_TRUE(image.saveToFile(path + ".png"));
    // The rename lets a name such as "picture.data" hold real PNG bytes.
    fs::rename(path + ".png", path);
}

// Builds a sound by converting a mono 8000 Hz data file of 64 known samples into it. The data file
// is then removed, so only the sound stays in the folder.
void writeWav(const ScratchFolder& folder, const std::string& name)
{
    fs::create_directories(fs::path(folder.path(name)).parent_path());
    const std::string data = folder.path(name + ".source-data");
    writeBytes(data, audioDataFile(8000, 1, knownSamples(64)));
    ASSERT_EQ(dataToAudioFile(data, folder.path(name)), AudioOutcome::SoundWritten);
    fs::remove(data);
}

// Two bytes, "hi", which no content check takes for an image or a sound, whatever the file's name.
void writeText(const ScratchFolder& folder, const std::string& name)
{
    fs::create_directories(fs::path(folder.path(name)).parent_path());
    writeBytes(folder.path(name), {'h', 'i'});
}

// The stop flag and seen counter are local: this listing is never stopped, and its progress count
// is thrown away.
BatchListing listOf(const std::vector<std::string>& paths, ListingKinds kinds)
{
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> seen{0};
    return listBatch(paths, kinds, stop, seen);
}

// Formats each file as "folder/name kind", or "name kind" when the folder is empty. Any kind other
// than Image prints as "sound".
std::vector<std::string> listedNames(const BatchListing& listing)
{
    std::vector<std::string> names;
    for (const ListedFile& file : listing.files)
        names.push_back((file.folder.empty() ? "" : file.folder + "/") + fs::path(file.path).filename().string() +
                        (file.kind == MediaKind::Image ? " image" : " sound"));
    return names;
}

struct ListingCase {
    const char* name;
    std::function<void(const ScratchFolder&)> make;
    // An empty entry stands for the scratch folder itself.
    std::vector<std::string> dropped;  // inside the scratch folder; "" for the folder itself
    ListingKinds kinds;
    std::vector<std::string> listed;  // "folder/name kind", in the listing's order
    std::string summary;
};

void PrintTo(const ListingCase& c, std::ostream* out)
{
    *out << c.name;
}

class Listing : public testing::TestWithParam<ListingCase> {
protected:
    ScratchFolder folder;
};

TEST_P(Listing, TakesThePanelsFilesAndCountsTheRest)
{
    const ListingCase& c = GetParam();
    // Each case builds its own files inside a fresh scratch folder before the dropped names are
    // turned into full paths.
    c.make(folder);
    std::vector<std::string> paths;
    for (const std::string& name : c.dropped)
        paths.push_back(name.empty() ? folder.path("") : folder.path(name));
    const BatchListing listing = listOf(paths, c.kinds);
    EXPECT_EQ(listedNames(listing), c.listed);
    EXPECT_EQ(listingSummary(listing, c.kinds), c.summary);
}

const ListingCase kListingCases[] = {
    {"FolderTakesImagesAndSoundsOfEverySubfolderByContent",
     [](const ScratchFolder& f) {
         // The expected order below is by path within the listing: a.wav, then b.png, then the sub
         // folder's file.
         writePng(f.path("b.png"), 2, 2);
         writePng(f.path("sub/deeper/picture.data"), 1, 1);  // an image whatever its name
         writeWav(f, "a.wav");
         writeText(f, "sub/readme.png");  // no image whatever its name
     },
     {""}, ListingKinds::MediaFiles,
     {"a.wav sound", "b.png image", "sub/deeper/picture.data image"},
     "3 files, 1 left out: not images or sounds"},
    {"HiddenFilesAndFoldersAreLeftOutAndCounted",
     [](const ScratchFolder& f) {
         writePng(f.path("shown.png"), 1, 1);
         writePng(f.path(".hidden.png"), 1, 1);
         // The .git folder is counted once, as one hidden entry, and the file inside it is not
         // counted on its own.
         writePng(f.path(".git/inside.png"), 1, 1);
     },
     {""}, ListingKinds::MediaFiles, {"shown.png image"}, "1 file, 2 left out: hidden"},
    {"LinkToAnAncestorFolderIsNotFollowed",
     [](const ScratchFolder& f) {
         writePng(f.path("sub/a.png"), 1, 1);
         // The link points back at the scratch folder. Following it would list sub/a.png again
         // without end. It is counted once instead.
         fs::create_directory_symlink(f.path(""), f.path("sub/loop"));
     },
     {""}, ListingKinds::MediaFiles, {"sub/a.png image"}, "1 file, 1 left out: unreadable or links to folders"},
    {"NameThatIsNotUtf8IsLeftOut",
     [](const ScratchFolder& f) {
         writePng(f.path("good.png"), 1, 1);
         writePng(f.path("bad\xff.png"), 1, 1);
     },
     {""}, ListingKinds::MediaFiles, {"good.png image"}, "1 file, 1 left out: with names that cannot be used"},
    {"DroppedFilesAndFolderKeepTheFolderName",
     [](const ScratchFolder& f) {
         writePng(f.path("one.png"), 1, 1);
         writeWav(f, "level/two.wav");
         // notes.txt is counted as not an image or sound, and the missing gone.png as unreadable.
         // The dropped folder's file keeps "level/" in front of its name.
         writeText(f, "notes.txt");
     },
     {"one.png", "level", "notes.txt", "gone.png"}, ListingKinds::MediaFiles,
     {"one.png image", "level/two.wav sound"},
     "2 files, 2 left out: 1 not images or sounds, 1 unreadable or links to folders"},
    {"DroppedDotDotIsRefusedNotClimbedOutOf",
     [](const ScratchFolder& f) { writePng(f.path("sub/a.png"), 1, 1); },
     {"sub/..", "sub/a.png"}, ListingKinds::MediaFiles, {"a.png image"},
     "1 file, 1 left out: with names that cannot be used"},
    {"DataFolderTakesDatFilesOnly",
     [](const ScratchFolder& f) {
         writeText(f, "a.dat");
         // Data files are picked by a ".dat" extension in any letter case, not by content: both
         // are two bytes of text. The PNG is left out.
         writeText(f, "sub/B.DAT");
         writePng(f.path("c.png"), 1, 1);
     },
     {""}, ListingKinds::DataFiles, {"a.dat image", "sub/B.DAT image"}, "2 files, 1 left out: not data files (.dat)"},
    {"DroppedDataFilesAreTakenWhateverTheirNames",
     [](const ScratchFolder& f) {
         writeText(f, "a.raw");
         writeText(f, "b.dat");
     },
     {"a.raw", "b.dat"}, ListingKinds::DataFiles, {"a.raw image", "b.dat image"}, "2 files"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Listing, testing::ValuesIn(kListingCases),
                         [](const testing::TestParamInfo<ListingCase>& info) { return info.param.name; });

TEST(ListingFolders, UnreadableSubfolderIsCountedAndTheRestListed)
{
    // The super-user can read a folder with mode 0, so the unreadable case could not happen.
    if (geteuid() == 0)
        GTEST_SKIP() << "the super-user reads every folder";
    ScratchFolder folder;
    writePng(folder.path("open/a.png"), 1, 1);
    writePng(folder.path("shut/b.png"), 1, 1);
    ASSERT_EQ(chmod(folder.path("shut").c_str(), 0), 0);
    const BatchListing listing = listOf({folder.path("")}, ListingKinds::MediaFiles);
    // The mode is restored before the checks, so the scratch folder can still be removed whatever
    // they find.
    chmod(folder.path("shut").c_str(), 0700);
    EXPECT_EQ(listedNames(listing), std::vector<std::string>{"open/a.png image"});
    EXPECT_EQ(listing.unreadable, 1u);
}

TEST(ListingFolders, StopEndsAListingEarly)
{
    ScratchFolder folder;
    for (int i = 0; i < 20; ++i)
        writeText(folder, "f" + std::to_string(i));
    // The stop flag is already set before the listing starts. It must report itself stopped after
    // looking at no more than one entry.
    std::atomic<bool> stop{true};
    std::atomic<std::size_t> seen{0};
    const BatchListing listing = listBatch({folder.path("")}, ListingKinds::MediaFiles, stop, seen);
    EXPECT_TRUE(listing.stopped);
    EXPECT_LE(seen.load(), 1u);
}

// A generous bound on a busy machine: it catches a listing gone quadratic or hung.
TEST(ListingFolders, TwentyThousandFilesAreListedWithinTenSeconds)
{
    ScratchFolder folder;
    // Each file is a short header rather than a whole image, which keeps writing 20 000 files
    // quick. The expected count shows the listing still takes every one as an image.
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (int d = 0; d < 20; ++d) {
        fs::create_directory(folder.path("d" + std::to_string(d)));
        for (int i = 0; i < 1000; ++i)
            writeBytes(folder.path("d" + std::to_string(d) + "/f" + std::to_string(i) + ".png"), png);
    }
    const auto start = std::chrono::steady_clock::now();
    const BatchListing listing = listOf({folder.path("")}, ListingKinds::MediaFiles);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(listing.files.size(), 20000u);
    EXPECT_LT(seconds, 10.0);
}

void writeSmallFile(const std::string& path, const Bytes& bytes)
{
    // Writes each file with a single open, write and close, with mode 0644.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// 100 000 entries in 100 folders, of every kind a listing tells apart, each looked at on one of
// several threads: the listing must still read in name order with every count right. The bound
// is generous for a busy machine; it catches a listing gone quadratic or hung.
TEST(ListingFolders, HundredThousandFilesAreListedInOrderAndCountedWithinTwentySeconds)
{
    ScratchFolder folder;
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    const Bytes wav = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
    const Bytes text = {'n', 'o', 't', 'e', 's'};
    std::vector<std::string> expected;
    std::uint64_t expectedBytes = 0;
    char name[32];
    for (int d = 0; d < 100; ++d) {
        std::snprintf(name, sizeof name, "d%03d", d);
        const std::string sub = name;
        fs::create_directory(folder.path(sub));
        for (int i = 0; i < 1000; ++i) {
            // Created out of name order, so the listing's own sorting shows.
            const int n = (i * 7919) % 1000;
            // The last digit of n picks the entry. 0 to 6 is an image, 7 a sound, 8 text, and 9 a
            // hidden image. Each folder thus holds 700 images, 100 sounds, 100 text files and 100
            // hidden files.
            const int kind = n % 10;
            std::snprintf(name, sizeof name, kind == 9 ? ".f%03d" : "f%03d", n);
            const Bytes& bytes = kind < 7 || kind == 9 ? png : kind == 7 ? wav : text;
            writeSmallFile(folder.path(sub + "/" + name), bytes);
        }
        // The expected names are built in name order, from f000 to f999, leaving out text and
        // hidden entries. That is 800 entries per folder and 80 000 in all. The 10 000 text and 10
        // 000 hidden entries left out match the summary.
        for (int n = 0; n < 1000; ++n) {
            if (n % 10 >= 8)
                continue;
            std::snprintf(name, sizeof name, "f%03d", n);
            expected.push_back(sub + "/" + name + (n % 10 == 7 ? " sound" : " image"));
            // Each image adds 16 bytes and each sound 20, so each folder adds 700 * 16 + 100 * 20
            // = 13 200 bytes.
            expectedBytes += n % 10 == 7 ? wav.size() : png.size();
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const BatchListing listing = listOf({folder.path("")}, ListingKinds::MediaFiles);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The time is recorded in the test report whether or not the bound is met.
    RecordProperty("listing_seconds", std::to_string(seconds));
    EXPECT_EQ(listedNames(listing), expected);
    std::uint64_t bytes = 0;
    for (const ListedFile& file : listing.files)
        bytes += file.bytes;
    EXPECT_EQ(bytes, expectedBytes);
    EXPECT_EQ(listingSummary(listing, ListingKinds::MediaFiles),
              "80000 files, 20000 left out: 10000 not images or sounds, 10000 hidden");
    EXPECT_FALSE(listing.stopped);
    EXPECT_LT(seconds, 20.0);
}

TEST(BatchTargets, SubfoldersKeepTheirPlaceUnderTheTargetOrEachResultGoesBesideItsSource)
{
    BatchListing listing;
    // A file's folder is its path below the listed root: empty for grass.png and "sfx" for
    // step.ogg.
    listing.files = {{"/src/grass.png", "", MediaKind::Image, 1}, {"/src/sfx/step.ogg", "sfx", MediaKind::Audio, 1}};
    // With a target folder, each result goes under it at the file's own folder, with its stem and
    // the extension for its kind. Here both kinds take "dat".
    const std::vector<Conversion> intoFolder = listingConversions(listing, "/out", "dat", "dat", nullptr);
    ASSERT_EQ(intoFolder.size(), 2u);
    EXPECT_EQ(intoFolder[0].target, "/out/grass.dat");
    EXPECT_EQ(intoFolder[1].target, "/out/sfx/step.dat");
    EXPECT_EQ(intoFolder[1].kind, MediaKind::Audio);
    const MediaKind audio = MediaKind::Audio;
    // With no target, each result goes beside its source. The given kind overrides every file's
    // own kind, so even grass.png becomes Audio and takes "wav".
    const std::vector<Conversion> beside = listingConversions(listing, "", "png", "wav", &audio);
    EXPECT_EQ(beside[0].target, "/src/grass.wav");
    EXPECT_EQ(beside[0].kind, MediaKind::Audio);
    EXPECT_EQ(beside[1].target, "/src/sfx/step.wav");
}

TEST(BatchTargets, TwoFilesOfOneNameOrATargetThatIsASourceClash)
{
    EXPECT_EQ(findClash({{"/a/tile.png", "/o/tile.dat"}, {"/a/tile.bmp", "/o/tile.dat"}}),
              "/o/tile.dat would be written from both /a/tile.png and /a/tile.bmp");
    // A target that is also another conversion's source is a clash even when no two targets are
    // equal.
    EXPECT_EQ(findClash({{"/a/x.dat", "/a/y.png"}, {"/a/y.png", "/a/y.dat"}}), "/a/y.png is the target of /a/x.dat and also a source");
    // Files with one stem in different subfolders get different targets, so there is no clash and
    // the result is empty.
    EXPECT_EQ(findClash({{"/a/x.png", "/o/x.dat"}, {"/a/sub/x.png", "/o/sub/x.dat"}}), "");
}

struct Ran {
    std::map<std::size_t, FileResult> results;
};

// The callback can run on several worker threads at once, so the map is guarded. emplace returning
// false means one index was reported twice.
Ran run(const BatchRequest& request, BatchProgress& progress)
{
    Ran ran;
    std::mutex mutex;
    runBatch(request, progress, [&](std::size_t index, const FileResult& result) {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(ran.results.emplace(index, result).second) << "reported twice: " << index;
    });
    return ran;
}

TEST(RunBatch, EachFileIsWhatItsSingleConversionWritesAndFailuresAreNamed)
{
    ScratchFolder folder;
    writePng(folder.path("in/a.png"), 3, 2);
    writePng(folder.path("in/b.png"), 1, 5);
    writeWav(folder, "in/c.wav");
    writeText(folder, "in/d.png");
    fs::create_directory(folder.path("single"));
    fs::create_directory(folder.path("out"));
    BatchRequest request;
    request.direction = Direction::Encrypt;
    request.jobs = 3;
    for (const char* name : {"a.png", "b.png", "c.wav", "d.png", "vanished.png"}) {
        const std::string stem = fs::path(name).stem().string();
        // vanished.png is never created, and d.png holds text, so these two must fail. c.wav is
        // the only sound.
        request.conversions.push_back({folder.path(std::string("in/") + name), folder.path("out/" + stem + ".dat"),
                                       stem == "c" ? MediaKind::Audio : MediaKind::Image});
    }
    // The progress is sized by the worker count the request asks for.
    BatchProgress progress(batchWorkers(request));
    const Ran ran = run(request, progress);
    ASSERT_EQ(ran.results.size(), 5u);
    // finished() counts failed files too, and current() is empty once the run is over.
    EXPECT_EQ(progress.finished(), 5u);
    EXPECT_FALSE(progress.current());
    // Each of the first three sources is converted again by the single-file function into
    // "single". The batch's output must match that copy byte for byte, and its reported size must
    // match the copy's size.
    for (std::size_t i = 0; i < 3; ++i) {
        const Conversion& c = request.conversions[i];
        const std::string single = folder.path("single/" + std::to_string(i));
        if (c.kind == MediaKind::Image)
            ASSERT_EQ(imageFileToData(c.source, single), ImageOutcome::DataWritten);
        else
            ASSERT_EQ(audioFileToData(c.source, single), AudioOutcome::DataWritten);
        EXPECT_TRUE(ran.results.at(i).ok) << c.source;
        EXPECT_EQ(readBytes(c.target), readBytes(single)) << c.source;
        EXPECT_EQ(ran.results.at(i).report.written.bytes, readBytes(single).size());
    }
    // A missing file and a file of the wrong content fail with the same outcome and message, and
    // neither counts as cancelled.
    for (std::size_t i : {3u, 4u}) {
        const FileResult& failed = ran.results.at(i);
        EXPECT_FALSE(failed.ok);
        EXPECT_FALSE(failed.cancelled);
        EXPECT_EQ(failed.report.imageOutcome, ImageOutcome::SourceNotImage);
        EXPECT_EQ(failed.message.rfind("File Not Exist (or) File Type is Not Supported as Image File Type!!", 0), 0u)
            << failed.message;
    }
    // A failed conversion leaves no partial target behind.
    EXPECT_EQ(entriesOf(folder).count("out/d.dat"), 0u);
}

TEST(RunBatch, CancelBeforeTheStartConvertsNothingAndLeavesNoFile)
{
    ScratchFolder folder;
    writePng(folder.path("a.png"), 2, 2);
    BatchRequest request;
    request.jobs = 2;
    request.conversions = {{folder.path("a.png"), folder.path("a.dat")}, {folder.path("a.png"), folder.path("b.dat")}};
    BatchProgress progress(batchWorkers(request));
    // Cancelled before runBatch starts, no file is reported at all, not even as cancelled.
    progress.cancel();
    EXPECT_TRUE(run(request, progress).results.empty());
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"a.png"}));
}

TEST(RunBatch, CancelMidwayKeepsFinishedFilesStopsTheRunningOneAndStartsNoOther)
{
    ScratchFolder folder;
    writeBytes(folder.path("small.dat"), audioDataFile(8000, 1, knownSamples(16)));
    // Long enough that the cancel lands while it is written.
    writeBytes(folder.path("long.dat"), audioDataFile(44100, 2, Samples(44100 * 2 * 300, 1000)));
    BatchRequest request;
    request.direction = Direction::Decrypt;
    request.jobs = 2;
    request.conversions = {{folder.path("long.dat"), folder.path("long.ogg"), MediaKind::Audio},
                           {folder.path("small.dat"), folder.path("small.ogg"), MediaKind::Audio},
                           {folder.path("small.dat"), folder.path("never.ogg"), MediaKind::Audio}};
    BatchProgress progress(batchWorkers(request));
    std::map<std::size_t, FileResult> results;
    runBatch(request, progress, [&](std::size_t index, const FileResult& result) {
        results.emplace(index, result);
        // Only the report of the small file triggers the cancel.
        if (index != 1)
            return;
        // The other worker has taken the long file; cancel once it is being written.
        while (!progress.current() || progress.current()->conversion != 0)
            std::this_thread::yield();
        progress.cancel();
    });
    // Only two reports come back: the finished small file, and the long one marked cancelled. The
    // third conversion is never reported. long.ogg is gone from the folder, and never.ogg was
    // never made.
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results.at(1).ok);
    EXPECT_TRUE(results.at(0).cancelled);
    EXPECT_FALSE(results.at(0).ok);
    EXPECT_EQ(entriesOf(folder), (std::set<std::string>{"long.dat", "small.dat", "small.ogg"}));
}

}  // namespace
