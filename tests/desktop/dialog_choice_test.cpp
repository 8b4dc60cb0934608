// Which dialog program runs, with which arguments, and what happens when there is none.

#include "played_sound.hpp"
#include "test_support.hpp"

#include "desktop/desktop_services.hpp"
#include "desktop/dialog_choice_linux.hpp"

#include <SFML/Window/Window.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PickCase {
    // One row of the table below, whose first three fields are passed in order to
    // pickDialogProgram: the desktop string, whether zenity is available and whether kdialog is
    // available. The last field is the program that must come back.
    const char* desktop;
    bool zenity;
    bool kdialog;
    DialogProgram expected;
};

}  // namespace

// The rows trace the rule. A desktop string containing KDE, even as one entry of a colon list like
// "ubuntu:KDE", takes kdialog if it is there and falls back to zenity. Any other desktop, the
// empty one included, takes zenity first and then kdialog. Having neither program gives None.
TEST(DialogChoice, KdialogOnKdeWhenThereOtherwiseZenityOtherwiseKdialog)
{
    const std::vector<PickCase> cases = {
        {"KDE", true, true, DialogProgram::Kdialog},
        {"KDE", true, false, DialogProgram::Zenity},
        {"KDE", false, false, DialogProgram::None},
        {"ubuntu:KDE", true, true, DialogProgram::Kdialog},
        {"GNOME", true, true, DialogProgram::Zenity},
        {"GNOME", false, true, DialogProgram::Kdialog},
        {"", true, true, DialogProgram::Zenity},
        {"", false, true, DialogProgram::Kdialog},
        {"XFCE", false, false, DialogProgram::None},
    };
    // The streamed fields name the failing row, because one failure message is shared by every row
    // of the loop.
    for (const PickCase& c : cases)
        EXPECT_EQ(pickDialogProgram(c.desktop, c.zenity, c.kdialog), c.expected)
            << c.desktop << " zenity=" << c.zenity << " kdialog=" << c.kdialog;
}

namespace {

// The options of kdialog 22.12 that we pass, as its --help-all lists them: those that take a
// value, and those that do not.
const std::vector<std::string> kKdialogValueOptions = {"--title", "--attach", "--error", "--msgbox"};
const std::vector<std::string> kKdialogFlagOptions = {"--getopenfilename", "--print-winid"};

}  // namespace

// Exact argument vectors, with the program name first, so that a reordering or a renamed option
// shows up here.
TEST(DialogChoice, KdialogArgumentsForEachRequest)
{
    // The window handle is passed in decimal after --attach, so 4242 becomes "4242". The start
    // folder and the filter "All Files (*)" follow --getopenfilename as plain arguments, and
    // --print-winid comes last.
    EXPECT_EQ(fileChooserArguments(DialogProgram::Kdialog, 4242, "/home/me/assets"),
              (std::vector<std::string>{"kdialog", "--getopenfilename", "/home/me/assets", "All Files (*)", "--title",
                                        "Open File", "--attach", "4242", "--print-winid"}));
    // MessageKind::Error maps to --error. The text is wrapped in a qt span with pre-wrap so that
    // its spaces and line breaks stay as they are.
    EXPECT_EQ(messageArguments(DialogProgram::Kdialog, 7, "Failed To Decrypt..", "Information", MessageKind::Error),
              (std::vector<std::string>{"kdialog", "--error",
                                        "<qt><span style=\"white-space:pre-wrap\">Failed To Decrypt..</span></qt>",
                                        "--title", "Information", "--attach", "7", "--print-winid"}));
    // Index 1 is the option right after the program name, which picks the kind of box.
    EXPECT_EQ(messageArguments(DialogProgram::Kdialog, 7, "Successfully Encrypted!!", "Info", MessageKind::Information)[1],
              "--msgbox");
}

// The text is escaped so that markup in a message shows as text rather than being rendered.
TEST(DialogChoice, KdialogShowsMarkupLiterally)
{
    const std::vector<std::string> arguments =
        messageArguments(DialogProgram::Kdialog, 1, "<b>a & b</b>\n\"next\"", "Caption", MessageKind::Information);
    // Only <, >, & and " become entities. The newline is left as it is, and the pre-wrap style
    // keeps it as a line break.
    EXPECT_EQ(arguments[2],
              "<qt><span style=\"white-space:pre-wrap\">&lt;b&gt;a &amp; b&lt;/b&gt;\n&quot;next&quot;</span></qt>");
}

// The installed kdialog lists every option we pass, each taking a value exactly when we give it one.
TEST(DialogChoice, InstalledKdialogHasEveryOptionWePass)
{
    // "command -v" prints nothing when kdialog is not on PATH, so the empty output means it is
    // absent.
    if (runCommand("command -v kdialog").empty())
        GTEST_SKIP() << "kdialog is not installed";
    int exitCode = -1;
    // The offscreen Qt platform lets kdialog print its help without a display, and its standard
    // error is discarded.
    const std::string help = runCommand("QT_QPA_PLATFORM=offscreen kdialog --help-all 2>/dev/null", &exitCode);
    ASSERT_EQ(exitCode, 0) << help;
    // Each option in the help text starts an indented line, hence "\n  ". A value option is listed
    // as "--title <...>". A flag is followed by a space but not by "<".
    const auto listed = [&help](const std::string& line) { return help.find("\n  " + line) != std::string::npos; };
    for (const std::string& option : kKdialogValueOptions)
        EXPECT_TRUE(listed(option + " <")) << option << " with a value is not in:\n" << help;
    for (const std::string& option : kKdialogFlagOptions)
        EXPECT_TRUE(listed(option + " ") && !listed(option + " <")) << option << " without a value is not in:\n" << help;

    // Every argument the code really passes, for the file chooser and both message kinds, is
    // collected so that none can escape the list check above.
    std::vector<std::string> passed = fileChooserArguments(DialogProgram::Kdialog, 1, "/");
    for (const MessageKind kind : {MessageKind::Error, MessageKind::Information}) {
        const std::vector<std::string> message = messageArguments(DialogProgram::Kdialog, 1, "text", "Caption", kind);
        passed.insert(passed.end(), message.begin(), message.end());
    }
    for (const std::string& argument : passed) {
        // rfind at position 0 is a prefix test, so values such as "/" and "All Files (*)" are
        // skipped and only options are checked.
        if (argument.rfind("--", 0) != 0)
            continue;
        const auto known = [&argument](const std::vector<std::string>& list) {
            return std::find(list.begin(), list.end(), argument) != list.end();
        };
        EXPECT_TRUE(known(kKdialogValueOptions) || known(kKdialogFlagOptions)) << argument << " is not checked here";
    }
}

namespace {

// One row of the outcome table: the program, the request, the exit status, the captured standard
// output and the expected outcome.
struct OutcomeCase {
    DialogProgram program;
    DialogRequest request;
    int exitCode;
    const char* output;
    DialogOutcome expected;
};

}  // namespace

// The statuses are those the real programs give (checked in Xvfb): zenity 0 OK, 1 cancel or
// closed; kdialog's message box 0 OK, 2 Escape or closed; its file chooser 0 OK, 1 cancel. kdialog
// also exits 1 when it rejects its arguments, before printing its window id.
TEST(DialogChoice, OutcomeOfEachProgramsExitStatuses)
{
    using P = DialogProgram;
    using R = DialogRequest;
    using O = DialogOutcome;
    // This is kdialog's line for --print-winid, and its presence is what marks the window as
    // shown. In the rows, kdialog exiting 0 without it is Failed, and so is a file chooser answer
    // "/a\n" with no window id line before it.
    const char* const shown = "winId: 4194310\n";
    const std::vector<OutcomeCase> cases = {
        {P::Zenity, R::Message, 0, "", O::Accepted},
        {P::Zenity, R::Message, 1, "", O::Dismissed},
        {P::Zenity, R::Message, 5, "", O::Dismissed},
        {P::Zenity, R::Message, 255, "", O::Failed},
        {P::Zenity, R::Message, -1, "", O::Failed},
        {P::Zenity, R::FileChooser, 0, "/a\n", O::Accepted},
        {P::Zenity, R::FileChooser, 1, "", O::Dismissed},
        {P::Zenity, R::FileChooser, 2, "", O::Failed},
        {P::Kdialog, R::Message, 0, shown, O::Accepted},
        {P::Kdialog, R::Message, 2, shown, O::Dismissed},
        {P::Kdialog, R::Message, 1, shown, O::Failed},
        {P::Kdialog, R::Message, 1, "", O::Failed},
        {P::Kdialog, R::Message, 0, "", O::Failed},
        {P::Kdialog, R::Message, 255, shown, O::Failed},
        {P::Kdialog, R::Message, -1, shown, O::Failed},
        {P::Kdialog, R::FileChooser, 0, "winId: 7\n/a\n", O::Accepted},
        {P::Kdialog, R::FileChooser, 1, shown, O::Dismissed},
        {P::Kdialog, R::FileChooser, 1, "", O::Failed},
        {P::Kdialog, R::FileChooser, 2, shown, O::Failed},
        {P::Kdialog, R::FileChooser, 0, "/a\n", O::Failed},
        {P::Kdialog, R::FileChooser, -1, "", O::Failed},
    };
    // The program name, the request, the status and the output are streamed so that a failure
    // names its row.
    for (const OutcomeCase& c : cases)
        EXPECT_EQ(dialogOutcome(c.program, c.request, c.exitCode, c.output), c.expected)
            << programName(c.program) << (c.request == R::Message ? " message" : " file chooser") << " exit "
            << c.exitCode << " output '" << c.output << "'";
}

TEST(DialogChoice, KdialogAnswerFollowsItsWindowIdLine)
{
    // Only the first line, up to its newline, is dropped. A later "winId:" inside the path stays
    // part of the answer.
    EXPECT_EQ(dialogAnswer(DialogProgram::Kdialog, "winId: 7\n/a/winId: b\n"), "/a/winId: b\n");
    // With no newline there is no answer after the window id, so the result is empty.
    EXPECT_EQ(dialogAnswer(DialogProgram::Kdialog, "winId: 7"), "");
    // Zenity prints no window id, so its output comes back unchanged.
    EXPECT_EQ(dialogAnswer(DialogProgram::Zenity, "winId: 7\n/a\n"), "winId: 7\n/a\n");
}

namespace {

// Lines of a shell case that accepts exactly the given kdialog options, as --name value,
// --name=value or --name, and rejects every other option as kdialog 22.12 does.
std::string kdialogOptionParser()
{
    // The options are joined into shell case alternatives, for example
    // "--title|--attach|--error|--msgbox", and the equals form becomes
    // "--title=*|--attach=*|--error=*|--msgbox=*".
    std::string valued, flags;
    for (const std::string& option : kKdialogValueOptions)
        valued += (valued.empty() ? "" : "|") + option;
    for (const std::string& option : kKdialogFlagOptions)
        flags += (flags.empty() ? "" : "|") + option;
    std::string equals;
    for (const std::string& option : kKdialogValueOptions)
        equals += (equals.empty() ? "" : "|") + option + "=*";
    // Shell case takes the first pattern that matches, so --print-winid comes before the flag list
    // that also holds it, and the catch-all unknown options come after every known one. A value
    // option given as the last argument exits 1 with "Missing value". Words not starting with a
    // dash, such as message text, are skipped.
    return "while [ $# -gt 0 ]; do\n  case \"$1\" in\n"
           "    " + valued + ") [ $# -ge 2 ] || { echo \"kdialog: Missing value after '$1'.\" >&2; exit 1; }; shift 2 ;;\n"
           "    " + equals + ") shift ;;\n"
           "    --print-winid) winid=1; shift ;;\n"
           "    " + flags + ") shift ;;\n"
           "    --*) echo \"kdialog: Unknown option '${1#--}'.\" >&2; exit 1 ;;\n"
           "    -?*) echo \"kdialog: Unknown options: ${1#-}.\" >&2; exit 1 ;;\n"
           "    *) shift ;;\n  esac\ndone\n";
}

}  // namespace

// The desktop services against a stand-in kdialog on a KDE desktop. Like the real one it rejects
// every option it does not have with exit status 1, and prints its window id when asked to; then
// it answers with the bytes of "answer" and exits with the status in "code" ("kill" dies by a
// signal, "reject" fails as kdialog does on an option it does not have).
class StandInKdialogTest : public testing::Test {
protected:
    StandInKdialogTest()
    {
        fs::create_directories(bin);
        writeFile(picked, "x");
        // The script saves its arguments NUL-separated to argv before anything else. The reject
        // case and the option parser both exit 1 before the window id is echoed, so those runs
        // print no window id, and dialogOutcome counts that as Failed.
        writeFile(bin / "kdialog", "#!/bin/sh\nd=\"$(dirname \"$0\")/..\"\nprintf '%s\\0' \"$@\" > \"$d/argv\"\n"
                                   "code=$(cat \"$d/code\")\n"
                                   "[ \"$code\" = reject ] && { echo \"kdialog: Unknown option 'x'.\" >&2; exit 1; }\n"
                                   "winid=\n" + kdialogOptionParser() +
                                   "[ -n \"$winid\" ] && echo 'winId: 4194310'\n"
                                   "[ -f \"$d/answer\" ] && cat \"$d/answer\"\n"
                                   "[ \"$code\" = kill ] && kill -KILL $$\nexit \"$code\"\n");
        // owner_all includes execute permission, which the shell needs to run the script.
        fs::permissions(bin / "kdialog", fs::perms::owner_all);
        fs::create_directories(home);
        writeFile(home / ".asoundrc", recordingAsoundrc());
        // HOME points at the temporary home, so the .asoundrc written there is the one ALSA reads.
        env.set("HOME", home.string());
        env.set("CANBERRA_DRIVER", "alsa");
        env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
        env.set("XDG_CURRENT_DESKTOP", "KDE");
    }

    // Removing argv first makes recordedArguments describe only the next run.
    void answer(const std::string& output, const std::string& code)
    {
        fs::remove(dir.path() / "argv");
        writeFile(dir.path() / "answer", output);
        writeFile(dir.path() / "code", code);
    }

    std::vector<std::string> recordedArguments() const
    {
        std::vector<std::string> arguments;
        const std::string all = readFile(dir.path() / "argv");
        // printf ends every argument with a NUL, the last one included, so the loop stops exactly
        // after the final argument. The vector holds no entry for the script's own name.
        for (std::size_t start = 0, end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
            arguments.push_back(all.substr(start, end - start));
        return arguments;
    }

    std::vector<std::string> attachArguments() const
    {
        // Every kdialog call is expected to end with these arguments, with SFML's window handle
        // given in decimal.
        return {"--attach", std::to_string(window.getSystemHandle()), "--print-winid"};
    }

    TempDir dir;
    fs::path bin = dir.path() / "bin";
    fs::path home = dir.path() / "home";
    // A name with spaces and non-ASCII bytes checks that the chosen path comes back byte for byte.
    fs::path picked = dir.path() / "un fichier \xc3\xa9t\xc3\xa9 \xe6\x97\xa5.png";
    ScopedEnvironment env;
    // A real window gives getSystemHandle a valid id for --attach.
    sf::Window window{sf::VideoMode(100, 100), "Desktop test"};
};

TEST_F(StandInKdialogTest, StandInRejectsWhatKdialogRejects)
{
    // Each one fails differently: an unknown name, --attach with no value, an unknown flag, a
    // single-dash option, and --text in its equals form.
    for (const char* rejected : {"--attachto 5", "--attach", "--no-markup", "-title x", "--text=x"}) {
        answer("", "0");
        int exitCode = -1;
        runCommand("kdialog --msgbox x " + std::string(rejected) + " 2>/dev/null", &exitCode);
        EXPECT_EQ(exitCode, 1) << rejected;
    }
    int exitCode = -1;
    EXPECT_EQ(runCommand("kdialog --msgbox x --title=T --attach 5 --print-winid", &exitCode), "winId: 4194310\n");
    EXPECT_EQ(exitCode, 0);
}

TEST_F(StandInKdialogTest, ChooseFileRunsKdialogInTheWorkingFolderAndKeepsThePathByteForByte)
{
    // The working folder is restored right after the call, so later tests do not run inside the
    // temporary folder.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path());
    answer(picked.string() + "\n", "0");
    const DialogResult chosen = runFileChooser(window);
    // The folder is read back from current_path rather than dir.path(), because that absolute form
    // is what the file chooser sees as its start folder.
    const std::string folder = fs::current_path().string();
    fs::current_path(previous);
    EXPECT_EQ(chosen.status, DialogStatus::Done);
    EXPECT_EQ(chosen.path, picked.string());
    std::vector<std::string> expected = {"--getopenfilename", folder, "All Files (*)", "--title", "Open File"};
    for (const std::string& argument : attachArguments())
        expected.push_back(argument);
    EXPECT_EQ(recordedArguments(), expected);
}

TEST_F(StandInKdialogTest, CancelGivesTheEmptyStringAndNoFailure)
{
    // Exit 1 after the window id is shown counts as a cancel for the file chooser.
    answer("", "1");
    const DialogResult chosen = runFileChooser(window);
    EXPECT_EQ(chosen.status, DialogStatus::Cancelled);
    // dialogRan separates a cancelled dialog from one that never started.
    EXPECT_TRUE(chosen.dialogRan());
    EXPECT_EQ(chosen.path, "");
    EXPECT_FALSE(recordedArguments().empty()) << "kdialog did not run";
    // chooseFile gives the same empty string for a cancel.
    EXPECT_EQ(chooseFile(window), "");
}

TEST_F(StandInKdialogTest, MessageBoxRunsKdialogWithTheTextAsItsOwnArgument)
{
    // OK (0) and Escape or close (2) are both reported as Done, and neither writes anything to
    // standard error.
    for (const char* code : {"0", "2"}) {
        answer("", code);
        testing::internal::CaptureStderr();
        const DialogResult shown = runMessageBox(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "exit " << code;
        EXPECT_EQ(shown.status, DialogStatus::Done) << "exit " << code;
        std::vector<std::string> expected = {"--msgbox",
                                             "<qt><span style=\"white-space:pre-wrap\">Successfully Encrypted!!</span></qt>",
                                             "--title", "Info"};
        for (const std::string& argument : attachArguments())
            expected.push_back(argument);
        EXPECT_EQ(recordedArguments(), expected) << "exit " << code;
    }
}

namespace {

// Spaces are removed so that the checks do not depend on how the failure text is spaced.
std::string withoutSpaces(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

struct FailureCase {
    const char* program;
    const char* code;
    const char* how;  // as the value and standard error say it, without spaces
};

}  // namespace

// A dialog program that starts but fails says so, and why, in its value and on standard error.
TEST_F(StandInKdialogTest, FailedDialogProgramSaysHowItFailed)
{
    // On a desktop other than KDE zenity runs; its stand-in only exits as told.
    writeFile(bin / "zenity", "#!/bin/sh\ncode=$(cat \"$(dirname \"$0\")/../code\")\n"
                              "[ \"$code\" = kill ] && kill -KILL $$\nexit \"$code\"\n");
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    const std::vector<FailureCase> cases = {
        {"kdialog", "255", "kdialogexitedwithstatus255"},
        {"kdialog", "kill", "kdialogwasendedbysignal9(Killed)"},
        {"kdialog", "reject", "kdialogexitedwithstatus1"},
        {"zenity", "255", "zenityexitedwithstatus255"},
        {"zenity", "kill", "zenitywasendedbysignal9(Killed)"},
    };
    for (const FailureCase& c : cases) {
        const std::string row = std::string(c.program) + " " + c.code;
        env.set("XDG_CURRENT_DESKTOP", c.program == std::string("kdialog") ? "KDE" : "GNOME");
        answer("", c.code);

        testing::internal::CaptureStderr();
        const DialogResult shown = runMessageBox(window, "Failed To Encrypt.", "Information", MessageKind::Error);
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_NE(withoutSpaces(written).find(c.how), std::string::npos) << row << ": " << written;
        // Even on failure, the caption and text reach standard error as "caption: text" in quotes.
        EXPECT_NE(written.find("\"Information: Failed To Encrypt.\""), std::string::npos) << row << ": " << written;
        EXPECT_EQ(shown.status, DialogStatus::Failed) << row;
        EXPECT_TRUE(shown.dialogRan()) << row;
        EXPECT_NE(withoutSpaces(shown.why).find(c.how), std::string::npos) << row << ": " << shown.why;

        // The answer holds a path, yet a failed status must still give an empty path.
        answer(picked.string() + "\n", c.code);
        testing::internal::CaptureStderr();
        const DialogResult chosen = runFileChooser(window);
        written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(chosen.status, DialogStatus::Failed) << row;
        EXPECT_EQ(chosen.path, "") << row;
        EXPECT_NE(written.find("file chooser could not be shown"), std::string::npos) << row << ": " << written;
        EXPECT_NE(withoutSpaces(chosen.why).find(c.how), std::string::npos) << row << ": " << chosen.why;
    }
}

// With neither program nothing runs: the value says why and what to install.
class NoDialogProgramTest : public testing::Test {
protected:
    NoDialogProgramTest()
    {
        fs::create_directories(dir.path() / "empty");
        // PATH holds only an empty folder, so neither zenity nor kdialog can be found.
        env.set("PATH", (dir.path() / "empty").string());
    }

    // This is shared by both tests: nothing ran, and the reason names both programs and the apt
    // command to install zenity.
    static void expectInstallAdvice(const DialogResult& result)
    {
        EXPECT_EQ(result.status, DialogStatus::Unavailable);
        EXPECT_FALSE(result.dialogRan());
        EXPECT_NE(result.why.find("zenity"), std::string::npos) << result.why;
        EXPECT_NE(result.why.find("kdialog"), std::string::npos) << result.why;
        EXPECT_NE(result.why.find("sudo apt install zenity"), std::string::npos) << result.why;
    }

    TempDir dir;
    ScopedEnvironment env;
    sf::Window window{sf::VideoMode(100, 100), "Desktop test"};
};

TEST_F(NoDialogProgramTest, MessageSaysWhatToInstallAndGoesToStandardError)
{
    testing::internal::CaptureStderr();
    const DialogResult shown = runMessageBox(window, "Successfully Encrypted!!", "Info", MessageKind::Information);
    const std::string written = testing::internal::GetCapturedStderr();
    // With no program to show it, the message is still written to standard error in the same
    // quoted "caption: text" form.
    EXPECT_NE(written.find("\"Info: Successfully Encrypted!!\""), std::string::npos) << written;
    expectInstallAdvice(shown);
}

TEST_F(NoDialogProgramTest, OpenFileSaysWhatToInstallAndReturnsNothing)
{
    const DialogResult chosen = runFileChooser(window);
    expectInstallAdvice(chosen);
    EXPECT_EQ(chosen.path, "");
    // chooseFile also gives an empty string when no dialog program exists.
    EXPECT_EQ(chooseFile(window), "");
}
