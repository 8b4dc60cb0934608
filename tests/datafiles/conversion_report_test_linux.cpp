// A conversion's report: one outcome per cause, each cause made for real (a read-only folder, a
// file size limit, a full disk, a vanished source), and the facts of what was written.

#include "audio_data_test_files.hpp"
#include "data_files.hpp"
#include "small_disk_linux.hpp"

#include "datafiles/conversion_report.hpp"
#include "datafiles/outcome_text.hpp"
#include "datafiles/sound_format_table.hpp"

#include <SFML/Graphics/Image.hpp>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

using Kind = ConversionKind;
using Outcome = ConversionOutcome;

// Where the conversion runs: here, or in a child that first limits or mounts something.
enum class Place {
    // Only in this place does the test keep the whole report, the cancellation flag and the checks
    // on the written facts; the other places run in a forked child.
    Here,
    FileSizeLimit,   // files may grow to 4 KiB only
    ReadOnlyFolder,  // the folder "locked" cannot be written to
    SmallDisk,       // the folder "small" is a 16 KiB tmpfs
};

// The child exits with this code when it cannot lower its privileges or mount; the parent then
// skips the case instead of comparing outcomes.
constexpr int kCannotMount = 100;

struct ReportCase {
    const char* name;
    Kind kind;
    const char* source;  // in the scratch folder; "" stays empty
    const char* target;
    Outcome outcome;
    Place place = Place::Here;
    // A cancel flag only takes effect with Place::Here, because the child calls runConversion
    // without a progress object.
    bool cancel = false;
};

// Each cause is produced by real files made in the fixture: "vanished" files are created and then
// deleted, song.mp3 holds only the start of an ID3 tag, and the "locked" and "small" targets
// depend on the case's place.
const ReportCase kCases[] = {
    {"image_to_data", Kind::ImageToData, "photo.png", "out.dat", Outcome::Written},
    {"data_to_image", Kind::DataToImage, "photo.dat", "back.png", Outcome::Written},
    {"audio_to_data", Kind::AudioToData, "sound.wav", "sound.dat", Outcome::Written},
    {"data_to_audio", Kind::DataToAudio, "sound.dat", "back.wav", Outcome::Written},
    {"no_source", Kind::ImageToData, "", "out.dat", Outcome::NoSource},
    {"no_audio_source", Kind::DataToAudio, "", "back.wav", Outcome::NoSource},
    {"vanished_image", Kind::ImageToData, "vanished.png", "out.dat", Outcome::SourceMissing},
    {"vanished_data", Kind::DataToImage, "vanished.dat", "back.png", Outcome::SourceMissing},
    {"vanished_sound", Kind::AudioToData, "vanished.wav", "out.dat", Outcome::SourceMissing},
    {"not_an_image", Kind::ImageToData, "song.mp3", "out.dat", Outcome::SourceUnsupported},
    {"not_a_sound", Kind::AudioToData, "song.mp3", "out.dat", Outcome::SourceUnsupported},
    {"image_too_large", Kind::ImageToData, "huge.qoi", "out.dat", Outcome::SourceTooLarge},
    {"image_data_too_short", Kind::DataToImage, "short.dat", "back.png", Outcome::DataTooShort},
    {"audio_data_too_short", Kind::DataToAudio, "short.dat", "back.wav", Outcome::DataTooShort},
    {"image_data_too_large", Kind::DataToImage, "huge.dat", "back.png", Outcome::DataTooLarge},
    {"three_channels", Kind::DataToAudio, "three.dat", "back.wav", Outcome::FormatRefused},
    {"no_target", Kind::ImageToData, "photo.png", "", Outcome::NoTarget},
    {"no_sound_target", Kind::DataToAudio, "sound.dat", "", Outcome::NoTarget},
    {"target_folder_missing", Kind::DataToImage, "photo.dat", "gone/back.png", Outcome::TargetFolderMissing},
    {"folder_in_the_way", Kind::AudioToData, "sound.wav", "folder", Outcome::TargetNotCreatable},
    {"read_only_folder_data", Kind::ImageToData, "photo.png", "locked/out.dat", Outcome::TargetNotCreatable,
     Place::ReadOnlyFolder},
    {"read_only_folder_image", Kind::DataToImage, "photo.dat", "locked/back.png", Outcome::TargetNotCreatable,
     Place::ReadOnlyFolder},
    {"read_only_folder_sound", Kind::DataToAudio, "sound.dat", "locked/back.flac", Outcome::TargetNotCreatable,
     Place::ReadOnlyFolder},
    {"no_image_writer", Kind::DataToImage, "photo.dat", "back.gif", Outcome::TargetTypeUnknown},
    {"no_sound_writer", Kind::DataToAudio, "sound.dat", "back.mp3", Outcome::TargetTypeUnknown},
    {"too_wide_for_jpeg", Kind::DataToImage, "wide.dat", "back.jpg", Outcome::TargetRefused},
    {"file_size_limit_data", Kind::ImageToData, "photo.png", "out.dat", Outcome::DiskFull, Place::FileSizeLimit},
    {"file_size_limit_image", Kind::DataToImage, "photo.dat", "back.bmp", Outcome::DiskFull, Place::FileSizeLimit},
    {"file_size_limit_sound", Kind::DataToAudio, "sound.dat", "back.wav", Outcome::DiskFull, Place::FileSizeLimit},
    {"full_disk_data", Kind::AudioToData, "sound.wav", "small/out.dat", Outcome::DiskFull, Place::SmallDisk},
    {"full_disk_image", Kind::DataToImage, "big.dat", "small/back.bmp", Outcome::DiskFull, Place::SmallDisk},
    {"cancelled_image", Kind::ImageToData, "photo.png", "out.dat", Outcome::Cancelled, Place::Here, true},
    {"cancelled_sound", Kind::DataToAudio, "sound.dat", "back.wav", Outcome::Cancelled, Place::Here, true},
};

void PrintTo(const ReportCase& c, std::ostream* out)
{
    *out << c.name;
}

// 64 x 64 pixels and a second of CD sound: each more than the 4 KiB limit takes, and all but the
// 64 x 64 image more than the 16 KiB disk holds.
class ConversionSources : public ::testing::Test {
protected:
    // A new scratch folder is filled for every test, so a case may write or lock files without
    // affecting the next one.
    ConversionSources()
    {
        sf::Image image;
        image.create(64, 64, sf::Color(10, 20, 30, 40));
        EXPECT_TRUE(image.saveToFile(folder.path("photo.png")));
        // The header plus 64 * 64 * 4 bytes of 7 make 8 + 16384 = 16392 bytes, more than the 4 KiB
        // file size limit.
        writeBytes(folder.path("photo.dat"), imageDataFile(64, 64, Bytes(64 * 64 * 4, 7)));
        // The 65536 pixel bytes do not fit in the 16 KiB tmpfs, so full_disk_image uses this file
        // rather than photo.dat.
        writeBytes(folder.path("big.dat"), imageDataFile(128, 128, Bytes(128 * 128 * 4, 7)));
        // 44100 * 2 = 88200 samples is one second of stereo, which WrittenFacts expects back as
        // the sample count.
        EXPECT_TRUE(writeSound(folder.path("sound.wav"), 44100, 2, knownSamples(44100 * 2)));
        writeBytes(folder.path("sound.dat"), audioDataFile(44100, 2, knownSamples(44100 * 2)));
        writeBytes(folder.path("song.mp3"), {'I', 'D', '3', 3, 0});
        writeBytes(folder.path("short.dat"), {1, 2, 3});
        // QOI's header: magic, big-endian width and height, channels and colour space.
        writeBytes(folder.path("huge.qoi"), {'q', 'o', 'i', 'f', 0, 1, 0, 0, 0, 1, 0, 0, 4, 0});
        // The header claims 65536 x 65536 but no pixels follow, so the refusal has to come from
        // the header's size alone.
        writeBytes(folder.path("huge.dat"), imageDataFile(65536, 65536, {}));
        // A width of 70000 with no pixels is enough for the JPEG target to refuse the image.
        writeBytes(folder.path("wide.dat"), imageDataFile(70000, 1, {}));
        writeBytes(folder.path("three.dat"), audioDataFile(8000, 3, knownSamples(300)));
        for (const char* name : {"vanished.png", "vanished.dat", "vanished.wav"}) {
            writeBytes(folder.path(name), {1});
            fs::remove(fs::u8path(folder.path(name)));
        }
        for (const char* name : {"folder", "locked", "small"})
            fs::create_directory(fs::u8path(folder.path(name)));
    }

    // An empty name stays empty instead of becoming the folder's own path, so the NoSource and
    // NoTarget cases really pass "".
    std::string inFolder(const char* name) const { return *name ? folder.path(name) : std::string(); }

    ConversionRequest request(const ReportCase& c) const
    {
        return {c.kind, inFolder(c.source), inFolder(c.target), {}};
    }

    ScratchFolder folder;
};

// Only the outcome crosses back from a child, as its exit code.
std::optional<int> outcomeInChild(const ReportCase& c, const ConversionRequest& request, const std::string& folder)
{
    // The parent returns the child's exit code from exitCodeOf, and the child always ends in
    // _exit, so it never returns into gtest.
    const pid_t child = fork();
    if (child != 0)
        return exitCodeOf(child);
    // A hung conversion is killed by SIGALRM after 30 seconds instead of stalling the suite.
    alarm(30);
    const std::string locked = folder + "/locked";
    const std::string small = folder + "/small";
    // A new mount namespace with every mount made private keeps the bind and tmpfs mounts below
    // from reaching the host. Without privileges this fails, and privateMounts is false.
    const bool privateMounts = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    switch (c.place) {
    case Place::Here: break;
    case Place::FileSizeLimit: {
        // SIGXFSZ would otherwise kill the process. Once it is ignored, a write past the limit
        // fails with EFBIG, and the conversion can report that failure.
        std::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are both 4096 bytes, so the conversion cannot raise the limit
        // again.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        break;
    }
    case Place::ReadOnlyFolder:
        // Root writes through permission bits; a read-only bind mount stops everyone.
        if (geteuid() != 0)
            chmod(locked.c_str(), 0555);
        else if (!privateMounts || mount(locked.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                 mount(nullptr, locked.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            _exit(kCannotMount);
        break;
    case Place::SmallDisk:
        // size=16k sets the tmpfs capacity, so writes beyond it fail with no space left.
        if (!privateMounts || mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
            _exit(kCannotMount);
        break;
    }
    // An exit status keeps only its low 8 bits, so the parent's comparison holds only while
    // outcome values fit in a byte.
    _exit(static_cast<int>(runConversion(request).outcome));
}

class ConversionReportTest : public ConversionSources, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ConversionReportTest, NamesTheCause)
{
    const ReportCase& c = GetParam();
    const ConversionRequest asked = request(c);
    int outcome = 0;
    if (c.place == Place::Here) {
        ConversionProgress progress;
        progress.cancelRequested = c.cancel;
        const ConversionReport report = runConversion(asked, &progress);
        EXPECT_EQ(report.request.source, asked.source);
        EXPECT_EQ(report.request.target, asked.target);
        EXPECT_GE(report.seconds, 0);
        // A failed conversion must report nothing written and zero bytes.
        if (report.outcome != Outcome::Written) {
            EXPECT_EQ(report.written.kind, WrittenKind::Nothing);
            EXPECT_EQ(report.written.bytes, 0u);
        }
        outcome = static_cast<int>(report.outcome);
    } else {
        // folder.path("") gives the folder itself, and the child appends "/locked" and "/small" to
        // it.
        const std::optional<int> exitCode = outcomeInChild(c, asked, folder.path(""));
        // No exit code means the child did not exit normally, for example because a signal killed
        // it.
        ASSERT_TRUE(exitCode) << "the conversion died";
        if (*exitCode == kCannotMount)
            GTEST_SKIP() << "no rights to mount here";
        outcome = *exitCode;
    }
    EXPECT_EQ(outcome, static_cast<int>(c.outcome));
    // This applies to every place, the child cases included. `*c.target` skips empty targets, and
    // the "folder" target stays a directory, so is_regular_file is false for it.
    if (c.outcome != Outcome::Written && *c.target && fs::is_regular_file(fs::u8path(inFolder(c.target))))
        ADD_FAILURE() << "a failed conversion left " << c.target;
}

INSTANTIATE_TEST_SUITE_P(Causes, ConversionReportTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

using WrittenFacts = ConversionSources;

// What the report says was written is what the file holds, learnt without reading it back.
TEST_F(WrittenFacts, AreThoseOfTheFileWritten)
{
    struct Expected {
        Kind kind;
        const char* source;
        const char* target;
        WrittenFile written;  // bytes 0: the file's own length, which a codec decides
    };
    // Data files are 8 header bytes plus the payload, which gives 8 + 64 * 64 * 4 = 16392 and 8 +
    // 88200 * 2 = 176408. three.dat is refused, so every expected fact is default.
    const Expected cases[] = {
        {Kind::ImageToData, "photo.png", "out.dat", {WrittenKind::ImageData, 64, 64, 0, 0, 0, 8 + 64 * 64 * 4}},
        {Kind::DataToImage, "photo.dat", "back.png", {WrittenKind::Image, 64, 64, 0, 0, 0, 0}},
        {Kind::AudioToData, "sound.wav", "sound.dat", {WrittenKind::AudioData, 0, 0, 44100, 2, 88200, 8 + 88200 * 2}},
        {Kind::DataToAudio, "sound.dat", "back.flac", {WrittenKind::Sound, 0, 0, 44100, 2, 88200, 0}},
        {Kind::DataToAudio, "three.dat", "never.wav", {}},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.target);
        const ConversionReport report = runConversion({e.kind, folder.path(e.source), folder.path(e.target), {}});
        const WrittenFile& written = report.written;
        EXPECT_EQ(written.kind, e.written.kind);
        EXPECT_EQ(written.width, e.written.width);
        EXPECT_EQ(written.height, e.written.height);
        EXPECT_EQ(written.sampleRate, e.written.sampleRate);
        EXPECT_EQ(written.channelCount, e.written.channelCount);
        EXPECT_EQ(written.sampleCount, e.written.sampleCount);
        std::error_code error;
        // never.wav does not exist, so file_size sets an error and the report's byte count must be
        // 0.
        const std::uintmax_t length = fs::file_size(fs::u8path(folder.path(e.target)), error);
        EXPECT_EQ(written.bytes, error ? 0 : length);
        // PNG and FLAC lengths are decided by their codecs, so only their agreement with the real
        // file size is checked.
        if (e.written.bytes) {
            EXPECT_EQ(written.bytes, e.written.bytes);
        }
    }
}

// The window's words for a refused sound and a refused target name every format the table reads
// and writes, so a new row cannot go unmentioned.
TEST(SoundFormatTable, IsWhatTheRefusalsName)
{
    // These reports are built by hand and never run, so only resultLine's wording is tested.
    ConversionReport refusedSource;
    refusedSource.request = {Kind::AudioToData, "song.xyz", "song.dat", {}};
    refusedSource.outcome = Outcome::SourceUnsupported;
    refusedSource.audioOutcome = AudioOutcome::SourceNotAudio;
    ConversionReport refusedTarget;
    refusedTarget.request = {Kind::DataToAudio, "song.dat", "song.xyz", {}};
    refusedTarget.outcome = Outcome::TargetTypeUnknown;
    refusedTarget.audioOutcome = AudioOutcome::TargetNotWritable;
    const std::string source = resultLine(refusedSource);
    const std::string target = resultLine(refusedTarget);

    for (const SoundFormat& format : soundFormats()) {
        SCOPED_TRACE(format.name);
        // The lookup by kind must return this very row, not an equal copy.
        EXPECT_EQ(soundFormatOf(format.kind), &format);
        EXPECT_NE(source.find(format.name), std::string::npos) << source;
        // A format with no extension can only be read, so it must have no writer.
        if (!format.extension) {
            EXPECT_EQ(format.writer, SoundWriter::None);
            continue;
        }
        EXPECT_NE(target.find(format.extension), std::string::npos) << target;
        // The whole name is upper-cased to check that the lookup by written name ignores case.
        std::string upper = std::string("SONG") + format.extension;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(soundFormatWrittenAs(upper), &format);
    }
    EXPECT_EQ(soundFormatOf(SoundKind::None), nullptr);
    EXPECT_EQ(soundFormatWrittenAs("song.mp3"), nullptr) << "MP3 is read, never written";
    // A name without an extension matches no format.
    EXPECT_EQ(soundFormatWrittenAs("song"), nullptr);
}

}  // namespace
