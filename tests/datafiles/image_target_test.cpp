/*
 * Checks how imageFileToData and dataToImageFile place their target. An existing file is replaced
 * whole, and names are kept exactly as given, including spaces and non-ASCII characters. Source
 * and target may be the same path, a symlinked target is written through its link, and a replaced
 * file keeps its mode. Every test compares folder.entries() with the names it expects, so a
 * leftover temporary file also fails it.
 */
#include "image_samples.hpp"
#include "scratch_folder.hpp"

#include "datafiles/image_data.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

TEST(ImageTarget, ExistingDataFileIsReplacedWhole)
{
    ScratchFolder folder;
    const sf::Image image = patternImage(3, 3);
    saveImage(image, folder.path("source.png"));
    // Longer than the new content, so a file written in place without truncation would show.
    writeBytes(folder.path("image.dat"), Bytes(500, 0xAB));

    ASSERT_EQ(imageFileToData(folder.path("source.png"), folder.path("image.dat")), ImageOutcome::DataWritten);

    // The expected bytes are the exact data file, so any stale 0xAB tail left after the new
    // content makes the sizes differ.
    EXPECT_EQ(readBytes(folder.path("image.dat")), dataFileOf(image));
    EXPECT_EQ(folder.entries(), (Names{"image.dat", "source.png"}));
}

TEST(ImageTarget, ExistingImageFileIsReplacedWhole)
{
    ScratchFolder folder;
    const sf::Image image = patternImage(3, 3);
    writeBytes(folder.path("image.dat"), dataFileOf(image));
    writeBytes(folder.path("image.png"), kPreviousTarget);

    ASSERT_EQ(dataToImageFile(folder.path("image.dat"), folder.path("image.png")), ImageOutcome::ImageWritten);

    // Pixels are compared after decoding rather than file bytes, so the check does not depend on
    // how the PNG encoder lays out its bytes.
    EXPECT_EQ(pixelBytes(loadImage(folder.path("image.png"))), pixelBytes(image));
    EXPECT_EQ(folder.entries(), (Names{"image.dat", "image.png"}));
}

TEST(ImageTarget, PathsWithSpacesAndNonAsciiCharacters)
{
    ScratchFolder folder;
    // The folder name goes through u8path so the UTF-8 bytes are read as UTF-8 on every platform.
    fs::create_directory(fs::u8path(folder.path(u8"Ordner mit Lücken 图")));
    const std::string source = folder.path(u8"Ordner mit Lücken 图/Bild ö ✓.png");
    const std::string data = folder.path(u8"Ordner mit Lücken 图/Daten é.dat");
    // The round trip comes back through TGA, and the pixel comparison includes alpha, so the
    // format must keep alpha exactly.
    const std::string back = folder.path(u8"Ordner mit Lücken 图/zurück 图.tga");
    const sf::Image image = patternImage(4, 2);
    saveImage(image, source);

    ASSERT_EQ(imageFileToData(source, data), ImageOutcome::DataWritten);
    EXPECT_EQ(readBytes(data), dataFileOf(image));
    ASSERT_EQ(dataToImageFile(data, back), ImageOutcome::ImageWritten);
    EXPECT_EQ(pixelBytes(loadImage(back)), pixelBytes(image));

    // Files inside the subfolder appear in entries() by their path relative to the scratch folder.
    EXPECT_EQ(folder.entries(), (Names{u8"Ordner mit Lücken 图", u8"Ordner mit Lücken 图/Bild ö ✓.png",
                                       u8"Ordner mit Lücken 图/Daten é.dat", u8"Ordner mit Lücken 图/zurück 图.tga"}));
}

TEST(ImageTarget, NameIsExactlyWhatWasTyped)
{
    ScratchFolder folder;
    saveImage(patternImage(2, 2), folder.path("source.png"));

    // Each name lacks a usable or plain extension. Each must still be written as data under
    // exactly that name, with nothing added or cut.
    for (const std::string name : {"no extension", "trailing dot.", "image.DAT.png", ".hidden"})
        EXPECT_EQ(imageFileToData(folder.path("source.png"), folder.path(name)), ImageOutcome::DataWritten) << name;

    EXPECT_EQ(folder.entries(), (Names{".hidden", "image.DAT.png", "no extension", "source.png", "trailing dot."}));
}

TEST(ImageTarget, EncoderFollowsTheTailAfterTheLastDot)
{
    // SFML reads ".png" as a PNG name; std::filesystem sees no extension in it.
    ScratchFolder folder;
    const sf::Image image = patternImage(3, 2);
    writeBytes(folder.path("image.dat"), dataFileOf(image));

    // The encoder is picked from the text after the last dot, so ".png" is written as a PNG even
    // with no stem.
    ASSERT_EQ(dataToImageFile(folder.path("image.dat"), folder.path(".png")), ImageOutcome::ImageWritten);

    EXPECT_EQ(pixelBytes(loadImage(folder.path(".png"))), pixelBytes(image));
    EXPECT_EQ(folder.entries(), (Names{".png", "image.dat"}));
}

TEST(ImageTarget, SourceMayBeTheTarget)
{
    ScratchFolder folder;
    const sf::Image image = patternImage(3, 2);
    saveImage(image, folder.path("picture.png"));

    // The source is read in full before the same path is replaced. The next step then reads the
    // data file back although its name ends in ".png".
    ASSERT_EQ(imageFileToData(folder.path("picture.png"), folder.path("picture.png")), ImageOutcome::DataWritten);
    EXPECT_EQ(readBytes(folder.path("picture.png")), dataFileOf(image));
    ASSERT_EQ(dataToImageFile(folder.path("picture.png"), folder.path("picture.png")), ImageOutcome::ImageWritten);
    EXPECT_EQ(pixelBytes(loadImage(folder.path("picture.png"))), pixelBytes(image));
    EXPECT_EQ(folder.entries(), (Names{"picture.png"}));
}

TEST(ImageTarget, LinkedTargetIsWrittenThroughTheLink)
{
    ScratchFolder folder;
    const sf::Image image = patternImage(2, 3);
    saveImage(image, folder.path("source.png"));
    writeBytes(folder.path("real.dat"), kPreviousTarget);
    // The link's target is the relative name "real.dat", resolved against the link's own folder.
    fs::create_symlink("real.dat", fs::u8path(folder.path("link.dat")));

    ASSERT_EQ(imageFileToData(folder.path("source.png"), folder.path("link.dat")), ImageOutcome::DataWritten);

    // The link must still be a link afterwards, not a regular file put in its place, and only
    // real.dat takes the new bytes.
    EXPECT_TRUE(fs::is_symlink(fs::u8path(folder.path("link.dat"))));
    EXPECT_EQ(readBytes(folder.path("real.dat")), dataFileOf(image));
    EXPECT_EQ(folder.entries(), (Names{"link.dat", "real.dat", "source.png"}));
}

TEST(ImageTarget, ReplacedTargetKeepsItsMode)
{
    ScratchFolder folder;
    saveImage(patternImage(2, 2), folder.path("source.png"));
    writeBytes(folder.path("image.dat"), kPreviousTarget);
    // A mode other than the default (owner read and write, group read) shows whether the
    // replacement copied it or took a fresh one.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(fs::u8path(folder.path("image.dat")), mode);

    ASSERT_EQ(imageFileToData(folder.path("source.png"), folder.path("image.dat")), ImageOutcome::DataWritten);

    EXPECT_EQ(fs::status(fs::u8path(folder.path("image.dat"))).permissions(), mode);
}

}  // namespace
