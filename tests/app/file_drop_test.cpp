#include "datafiles/scratch_folder.hpp"
#include "support/converter_app_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The first bytes of each kind of file, enough for the sniffers.
const Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
const Bytes kWav = bytesOf(std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
const Bytes kFlac = bytesOf(std::string("fLaC\0\0\0\x22", 8));
// An Ogg page of one segment whose packet is a Vorbis identification header, and one of Opus.
Bytes oggPage(const std::string& packet)
{
    Bytes page = bytesOf(std::string("OggS\0\x02", 6));
    page.resize(26, 0);
    page.push_back(1);
    page.push_back(static_cast<unsigned char>(packet.size()));
    const Bytes body = bytesOf(packet);
    page.insert(page.end(), body.begin(), body.end());
    return page;
}
const Bytes kVorbis = oggPage(std::string("\x01vorbis\0\0\0\0\x02", 12));
const Bytes kOpus = oggPage("OpusHead\x01\x02");
const Bytes kText = bytesOf("plain words, no media");
// MPEG-1 layer III frame headers, 128 kbit/s at 44.1 kHz: a frame is 417 bytes. Two in a row are
// MP3; one alone is not.
Bytes mp3Frames(int count)
{
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
        const Bytes frame = {0xFF, 0xFB, 0x90, 0x00};
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        bytes.resize(bytes.size() + 417 - frame.size(), 0);
    }
    return bytes;
}
const Bytes kMp3 = mp3Frames(2);
const Bytes kOneMp3Frame = mp3Frames(1);

class FileDropTest : public ConverterAppTest {
protected:
    std::string file(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder.path(name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        writeBytes(path, bytes);
        return path;
    }

    // Notices wait in one queue for the whole program: none may be left for the next test.
    ~FileDropTest() override
    {
        for (int i = 0; i < 10 && !noticeText().empty(); ++i) {
        }
    }

    // The text of the notice the window shows, or empty; the notice is then closed with its OK
    // button, the last line of the popup. A popup that fits its text takes a frame to measure it.
    std::string noticeText()
    {
        driver.frame();
        driver.frame();
        const ImGuiWindow* notice = ImGuiDriver::window("###desktop-notice");
        if (notice == nullptr || !notice->Active)
            return {};
        const std::string text = ImGuiDriver::drawnText(notice);
        const ImGuiStyle& style = ImGui::GetStyle();
        driver.click(ImVec2(notice->Pos.x + style.WindowPadding.x + 60,
                            notice->Pos.y + notice->Size.y - style.WindowPadding.y - ImGui::GetFrameHeight() / 2));
        return text;
    }

    ScratchFolder folder;
};

struct SniffCase {
    const char* name;
    Bytes content;
    int modeBefore;
    int modeAfter;
};

// Printed by its name, as GoogleTest names the case.
void PrintTo(const SniffCase& c, std::ostream* out)
{
    *out << c.name;
}

class DropOntoEncrypt : public FileDropTest, public testing::WithParamInterface<SniffCase> {};

TEST_P(DropOntoEncrypt, FillsTheSourceAndTheContentPicksTheConversion)
{
    setPathText(app->encryptSourcePath, "/a/much/longer/path/that/was/there/before.png");
    setPathText(app->encryptTargetPath, "typed.dat");
    app->encryptMode = GetParam().modeBefore;
    const std::string path = file(std::string(GetParam().name) + ".bin", GetParam().content);

    EXPECT_TRUE(app->takeFileDrop({{path}, DropRefusal::NotRefused}));
    EXPECT_EQ(pathText(app->encryptSourcePath), path);
    EXPECT_EQ(app->encryptMode, GetParam().modeAfter);
    EXPECT_EQ(pathText(app->encryptTargetPath), "typed.dat");
    EXPECT_EQ(pathText(app->decryptSourcePath), "");
    EXPECT_EQ(noticeText(), "");
}

INSTANTIATE_TEST_SUITE_P(Contents, DropOntoEncrypt,
                         testing::Values(SniffCase{"PngOverAudio", kPng, 1, 0}, SniffCase{"Wav", kWav, 0, 1},
                                         SniffCase{"Flac", kFlac, 0, 1}, SniffCase{"OggVorbis", kVorbis, 0, 1},
                                         SniffCase{"OggOpus", kOpus, 0, 1}, SniffCase{"Mp3", kMp3, 0, 1},
                                         SniffCase{"OneMp3FrameKeepsImage", kOneMp3Frame, 0, 0},
                                         SniffCase{"TextKeepsAudio", kText, 1, 1},
                                         SniffCase{"EmptyKeepsImage", {}, 0, 0}),
                         [](const testing::TestParamInfo<SniffCase>& info) { return info.param.name; });

TEST_F(FileDropTest, OntoDecryptFillsOnlyItsSourceAndLeavesItsModeAlone)
{
    app->activePanel = 1;
    app->decryptMode = 1;
    const std::string path = file("picture.dat", kPng);
    EXPECT_TRUE(app->takeFileDrop({{path}, DropRefusal::NotRefused}));
    EXPECT_EQ(pathText(app->decryptSourcePath), path);
    EXPECT_EQ(app->decryptMode, 1);
    EXPECT_EQ(pathText(app->encryptSourcePath), "");
    EXPECT_EQ(app->encryptMode, 0);
}

TEST_F(FileDropTest, NamedPipeFillsTheFieldWithoutBeingOpened)
{
    const std::string pipe = folder.path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    app->encryptMode = 1;
    // Opening it to look at its content would wait here for ever.
    EXPECT_TRUE(app->takeFileDrop({{pipe}, DropRefusal::NotRefused}));
    EXPECT_EQ(pathText(app->encryptSourcePath), pipe);
    EXPECT_EQ(app->encryptMode, 1);
}

// Several files, or a folder, stand for a batch: the field shows the folder, nothing is opened
// in the field's place, and no notice comes.
TEST_F(FileDropTest, SeveralFilesOrAFolderBecomeABatchShownByTheirFolder)
{
    const std::string first = file("many/first.wav", kWav), second = file("many/second.png", kPng);
    struct Case {
        std::vector<std::string> paths;
        std::string field;
    };
    for (const Case& c : {Case{{first, second}, folder.path("many")}, Case{{folder.path("many")}, folder.path("many")}}) {
        setPathText(app->encryptSourcePath, "/kept.png");
        EXPECT_TRUE(app->takeFileDrop({c.paths, DropRefusal::NotRefused}));
        EXPECT_EQ(pathText(app->encryptSourcePath), c.field);
        EXPECT_TRUE(app->batch.active());
        EXPECT_EQ(noticeText(), "");
        EXPECT_TRUE(app->batch.belongsTo(0, c.field));
    }
    // Another text in the field ends the batch.
    setPathText(app->encryptSourcePath, first);
    driver.frame();
    EXPECT_FALSE(app->batch.active());
}

struct RefusedCase {
    const char* name;
    std::string path;  // inside the scratch folder; "" for none
    DropRefusal refusal;
    const char* notice;  // without spaces, as the window draws it
};

// Printed by its name, as GoogleTest names the case.
void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class RefusedDrop : public FileDropTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDrop, LeavesEveryFieldAndTellsWhy)
{
    file("folder/inside.png", kPng);
    setPathText(app->encryptSourcePath, "/kept.png");
    app->encryptMode = 1;
    std::vector<std::string> paths;
    if (!GetParam().path.empty())
        paths.push_back(folder.path(GetParam().path));
    EXPECT_FALSE(app->takeFileDrop({paths, GetParam().refusal}));
    EXPECT_EQ(pathText(app->encryptSourcePath), "/kept.png");
    EXPECT_EQ(app->encryptMode, 1);
    const std::string notice = noticeText();
    EXPECT_EQ(notice.rfind("DroppedFiles", 0), 0u) << notice;
    EXPECT_NE(notice.find(GetParam().notice), std::string::npos) << notice;
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, RefusedDrop,
    testing::Values(RefusedCase{"Missing", "gone.png", DropRefusal::NotRefused, "Thedroppedfilenolongerexists"},
                    RefusedCase{"NotFiles", "", DropRefusal::NotFiles, "Onlyfilescanbedroppedhere."},
                    RefusedCase{"Malformed", "", DropRefusal::Malformed, "Thedroppedfilelistcouldnotberead."},
                    RefusedCase{"TooLarge", "", DropRefusal::TooLarge, "Thedroppedfilelististoolong."},
                    RefusedCase{"Failed", "", DropRefusal::Failed, "Thedroppedfilesdidnotarrive"},
                    RefusedCase{"NoPaths", "", DropRefusal::NotRefused, "Thedroppedfilelistcouldnotberead."}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST_F(FileDropTest, PathOfMoreThan254BytesIsRefusedAsOpenFileRefusesIt)
{
    std::string name;
    while (folder.path(name).size() < 260)
        name += "long-folder-name/";
    const std::string path = file(name + "a.png", kPng);
    ASSERT_GT(path.size(), 254u);
    setPathText(app->encryptSourcePath, "/kept.png");
    EXPECT_FALSE(app->takeFileDrop({{path}, DropRefusal::NotRefused}));
    EXPECT_EQ(pathText(app->encryptSourcePath), "/kept.png");
    EXPECT_NE(noticeText().find("Thedroppedfile'spathistoolong(morethan254bytes)."), std::string::npos);
}

TEST_F(FileDropTest, DropWhileAConversionRunsIsRefused)
{
    bool release = false;
    app->modes[0][0].job = [&release](const std::string&, const std::string&, ConversionProgress& progress) {
        while (!release && !progress.cancelRequested)
            std::this_thread::yield();
        return WindowReport{};
    };
    setPathText(app->encryptSourcePath, "/pictures/a.png");
    driver.frame();
    driver.click(kRunButton);
    ASSERT_TRUE(app->converting());
    EXPECT_FALSE(app->takeFileDrop({{file("late.wav", kWav)}, DropRefusal::NotRefused}));
    EXPECT_EQ(pathText(app->encryptSourcePath), "/pictures/a.png");
    EXPECT_EQ(app->encryptMode, 0);
    release = true;
    app->cancelConversion();
}

TEST_F(FileDropTest, TheHintIsDrawnOutsideThePanelWindowsOnlyWhileADragIsOver)
{
    driver.frame();
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
    app->dragOver = true;
    driver.frame();
    const ImDrawList* hint = ImGui::GetForegroundDrawList();
    ASSERT_GT(hint->VtxBuffer.Size, 0);
    // Every vertex is on the source window's outline, outside its 600 x 80, or in the free strip below the panels.
    for (const ImDrawVert& vertex : hint->VtxBuffer) {
        const bool strip = vertex.pos.y > 565;
        const bool outline = vertex.pos.x <= 50 || vertex.pos.x >= 650 || vertex.pos.y <= 150 || vertex.pos.y >= 230;
        EXPECT_TRUE(strip || outline) << vertex.pos.x << ", " << vertex.pos.y;
    }
    for (const char* name : {"Option", "OriginalFileName", "EncryptFileName", "Mode to Encrypt", "Encrypt_Button"})
        EXPECT_EQ(ImGuiDriver::drawnText(ImGuiDriver::window(name)).find("Drop"), std::string::npos) << name;
    app->dragOver = false;
    driver.frame();
    EXPECT_EQ(ImGui::GetForegroundDrawList()->VtxBuffer.Size, 0);
}

}  // namespace
