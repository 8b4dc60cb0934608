// Writes, reads back and replaces files whose names lie outside any ANSI code page, through
// openFile and through the path helpers of target_file. Run under Wine with the folder to work
// in; the test then looks at the folder from the Unix side, where a mangled name would show.

#include "io/open_file.hpp"
#include "datafiles/target_file.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs a fixed series of checks on files named from a stem with accented Latin letters and a CJK
// character, inside the folder given as the only argument. Each check prints a failure line and
// adds to a shared counter instead of stopping, so later steps still run after one fails. Files
// are reached through openFile, and through standard streams over fileSystemPath. The
// temporary-file steps must run in order, because replaceTarget consumes the file written just
// before it.
const std::string kStem = "Ünïcødé 图";
const std::string kOpenFileText = "written by openFile\n";
const std::string kMadeOnUnix = "made on the Unix side\n";
const std::string kReplacedText = "replaced through a temporary name\n";

int failures = 0;

// Records a failed condition and goes on; the total decides the exit code in main.
void check(bool ok, const std::string& what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what.c_str());
        ++failures;
    }
}

bool writeWithOpenFile(const std::string& path, const std::string& text)
{
    FileHandle file = openFile(path, "wb");
    // True only when the file opened and every byte was written; a short write counts as failure.
    return file && std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
}

std::string readWithOpenFile(const std::string& path)
{
    FileHandle file = openFile(path, "rb");
    std::string text;
    // The sentinel can never equal any expected text, so the caller's comparison fails without a
    // separate check.
    if (!file)
        return "(cannot be opened)";
    char buffer[256];
    // Reads 256-byte chunks until fread returns 0, which happens at end of file or on a read
    // error.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        text.append(buffer, got);
    return text;
}

std::string readWithStream(const std::string& path)
{
    std::ifstream in(fileSystemPath(path), std::ios::binary);
    if (!in)
        return "(cannot be opened)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeWithStream(const std::string& path, const std::string& text)
{
    std::ofstream out(fileSystemPath(path), std::ios::binary);
    out << text;
    // The flush makes a failed write show in the returned stream state before the stream is
    // closed.
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 marks a usage error, apart from 1, which means some check failed.
    if (argc != 2) {
        std::printf("usage: wide_paths_check <ASCII folder>\n");
        return 2;
    }
    // A backslash separator, since the paths are built for the Windows side.
    const std::string folder = std::string(argv[1]) + "\\";
    const std::string png = folder + kStem + ".png";
    const std::string data = folder + kStem + ".dat";

    check(writeWithOpenFile(png, kOpenFileText), "openFile creates " + png);
    check(readWithOpenFile(png) == kOpenFileText, "openFile reads back " + png);
    // This file must already exist; it is created from the Unix side before the program runs.
    check(readWithOpenFile(folder + kStem + " from Unix.txt") == kMadeOnUnix,
          "openFile reads a file the Unix side made");
    check(!openFile(folder + kStem + " missing.png", "rb"), "openFile of a missing file is null");

    check(writeWithStream(data, "first content\n"), "std::ofstream over fileSystemPath creates " + data);
    check(readWithStream(data) == "first content\n", "std::ifstream over fileSystemPath reads it back");
    check(targetIsWritable(data), "targetIsWritable of an existing non-ASCII target");
    check(targetIsWritable(folder + kStem + " new.dat"), "targetIsWritable of a new non-ASCII target");
    check(extensionAsSfmlSeesIt(png) == ".png", "the extension of a non-ASCII name");

    const std::string temporary = temporaryPathBeside(data);
    // rfind with position 0 is a starts-with test, so the name must be the target's full path
    // followed by ".part-".
    check(temporary.rfind(data + ".part-", 0) == 0, "the temporary name " + temporary + " lies beside the target");
    check(writeWithStream(temporary, kReplacedText), "the temporary file can be written");
    check(replaceTarget(temporary, data), "replaceTarget renames the temporary file over the target");
    check(readWithStream(data) == kReplacedText, "the target holds the new content");
    // After the rename succeeds, nothing may be left under the temporary name.
    check(!std::filesystem::exists(fileSystemPath(temporary)), "the temporary file is gone");

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
