/*
 * Checks parseUriList against tables of cases. Each well-formed list must give every entry's
 * decoded local path, in order, with NoProblem. Each bad list must be refused as a whole, with no
 * paths and a specific problem kind. Two boundary tests show that a path or list of exactly the
 * size limit is still read. Every case's name becomes its test's name.
 */
#include "desktop/uri_list.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// name becomes the generated test's suffix, so it must be unique and made of identifier
// characters.
struct ListCase {
    const char* name;
    std::string text;
    std::vector<std::string> paths;
};

// Printed by its name, as GoogleTest names the case.
void PrintTo(const ListCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each parameter is a whole uri-list text together with the paths it must yield.
class UriListReads : public testing::TestWithParam<ListCase> {};

TEST_P(UriListReads, EveryEntryAsItsLocalPath)
{
    // Both the problem and the exact path list are compared, so a dropped, extra or reordered
    // entry fails.
    const UriList list = parseUriList(GetParam().text);
    EXPECT_EQ(list.problem, UriListProblem::NoProblem);
    EXPECT_EQ(list.paths, GetParam().paths);
}

// The accepted forms are CRLF or bare LF line ends, a last line without an end, and skipped
// comments and blank lines. Percent escapes decode in either letter case, and raw non-ASCII bytes
// pass through. The authority may be empty, "localhost" in any case, or absent as in "file:/".
INSTANTIATE_TEST_SUITE_P(
    WellFormed, UriListReads,
    testing::Values(
        ListCase{"OneWithCrlf", "file:///home/a/b.png\r\n", {"/home/a/b.png"}},
        ListCase{"NoFinalLineEnd", "file:///b.png", {"/b.png"}},
        ListCase{"BareLineFeeds", "file:///a\nfile:///b\n", {"/a", "/b"}},
        ListCase{"CommentsAndBlankLinesSkipped", "# dragged\r\n\r\nfile:///a\r\n#file:///no\r\n", {"/a"}},
        ListCase{"SpacesAndNonAscii", "file:///tmp/pic%20%C3%BC%20%E5%86%99.png\r\n", {"/tmp/pic \xC3\xBC \xE5\x86\x99.png"}},
        ListCase{"EscapedHashPercentQuestion", "file:///a%23b%25c%3F.png", {"/a#b%c?.png"}},
        ListCase{"LowerCaseHex", "file:///%c3%a9", {"/\xC3\xA9"}},
        ListCase{"Localhost", "file://localhost/etc/x", {"/etc/x"}},
        ListCase{"LocalhostAnyCase", "FILE://LocalHost/x", {"/x"}},
        ListCase{"NoAuthority", "file:/srv/x.wav", {"/srv/x.wav"}},
        ListCase{"RawNonAsciiFromCarelessSources", "file:///caf\xC3\xA9 bar", {"/caf\xC3\xA9 bar"}},
        ListCase{"FourByteCharacter", "file:///%F0%9F%8E%B5.ogg", {"/\xF0\x9F\x8E\xB5.ogg"}},
        ListCase{"KeepsOrder", "file:///2\r\nfile:///1\r\nfile:///3\r\n", {"/2", "/1", "/3"}}),
    [](const testing::TestParamInfo<ListCase>& info) { return info.param.name; });

// problem is the exact kind the whole list must be refused with.
struct RefusedCase {
    const char* name;
    std::string text;
    UriListProblem problem;
};

// Printed by its name, as GoogleTest names the case.
void PrintTo(const RefusedCase& c, std::ostream* out)
{
    *out << c.name;
}

class UriListRefuses : public testing::TestWithParam<RefusedCase> {};

TEST_P(UriListRefuses, TheWholeListWithItsProblem)
{
    const UriList list = parseUriList(GetParam().text);
    EXPECT_EQ(list.problem, GetParam().problem);
    // A refusal discards every path, even those from good entries before the bad one.
    EXPECT_TRUE(list.paths.empty());
}

// The "s" suffix builds a std::string that keeps embedded NUL bytes; a plain literal would end at
// the first NUL. A leading space makes an entry NotLocalFile rather than Malformed, and so does a
// host that merely begins with "localhost". PathTooLong has a path of one byte more than
// kMaxDroppedPathBytes, and ListTooLong is one byte longer than kMaxUriListBytes.
INSTANTIATE_TEST_SUITE_P(
    Malformed, UriListRefuses,
    testing::Values(
        RefusedCase{"Nothing", "", UriListProblem::Empty},
        RefusedCase{"OnlyComments", "# a\r\n#b\r\n\r\n", UriListProblem::Empty},
        RefusedCase{"EscapeCutShort", "file:///a%4", UriListProblem::Malformed},
        RefusedCase{"EscapeAtTheEnd", "file:///a%", UriListProblem::Malformed},
        RefusedCase{"EscapeNotHex", "file:///a%zz", UriListProblem::Malformed},
        RefusedCase{"EscapeHalfHex", "file:///a%4g.png", UriListProblem::Malformed},
        RefusedCase{"EscapedNul", "file:///a%00b", UriListProblem::Malformed},
        RefusedCase{"RawNul", "file:///a\0b"s, UriListProblem::Malformed},
        RefusedCase{"NulAfterTheList", "file:///a\r\n\0"s, UriListProblem::Malformed},
        RefusedCase{"NulInAComment", "#\0\r\nfile:///a"s, UriListProblem::Malformed},
        RefusedCase{"ControlByte", "file:///a\tb", UriListProblem::Malformed},
        RefusedCase{"LoneCarriageReturn", "file:///a\rfile:///b", UriListProblem::Malformed},
        RefusedCase{"EscapedLineFeed", "file:///a%0Ab", UriListProblem::Malformed},
        RefusedCase{"EscapedDelete", "file:///a%7F", UriListProblem::Malformed},
        RefusedCase{"Query", "file:///a.png?x=1", UriListProblem::Malformed},
        RefusedCase{"Fragment", "file:///a.png#top", UriListProblem::Malformed},
        RefusedCase{"NoPath", "file://", UriListProblem::Malformed},
        RefusedCase{"HostWithoutPath", "file://localhost", UriListProblem::Malformed},
        RefusedCase{"RelativePath", "file:a.png", UriListProblem::Malformed},
        RefusedCase{"SchemeOnly", "file:", UriListProblem::Malformed},
        RefusedCase{"BadUtf8Escaped", "file:///%C3", UriListProblem::Malformed},
        RefusedCase{"OverlongUtf8", "file:///%C0%AF", UriListProblem::Malformed},
        RefusedCase{"Surrogate", "file:///%ED%A0%80", UriListProblem::Malformed},
        RefusedCase{"BeyondUnicode", "file:///%F4%90%80%80", UriListProblem::Malformed},
        RefusedCase{"BadUtf8Raw", "file:///\xFF", UriListProblem::Malformed},
        RefusedCase{"OneBadEntryAmongGoodOnes", "file:///a\r\nfile:///b%\r\nfile:///c\r\n", UriListProblem::Malformed},
        RefusedCase{"OtherScheme", "https://example.com/a.png", UriListProblem::NotLocalFile},
        RefusedCase{"OtherSchemeAfterAFile", "file:///a\r\nsmb://server/b\r\n", UriListProblem::NotLocalFile},
        RefusedCase{"LeadingSpace", " file:///a", UriListProblem::NotLocalFile},
        RefusedCase{"OtherHost", "file://server/share/a.png", UriListProblem::NotLocalFile},
        RefusedCase{"HostThatStartsLikeLocalhost", "file://localhost.evil/a", UriListProblem::NotLocalFile},
        RefusedCase{"PathTooLong", "file:///" + std::string(kMaxDroppedPathBytes, 'a'), UriListProblem::TooLarge},
        RefusedCase{"ListTooLong", std::string(kMaxUriListBytes + 1, '#'), UriListProblem::TooLarge}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

TEST(UriList, PathOfExactlyTheLimitIsRead)
{
    // "/" plus limit−1 letters is exactly kMaxDroppedPathBytes bytes, one byte shorter than the
    // refused PathTooLong case.
    const std::string path = "/" + std::string(kMaxDroppedPathBytes - 1, 'a');
    const UriList list = parseUriList("file://" + path);
    EXPECT_EQ(list.problem, UriListProblem::NoProblem);
    ASSERT_EQ(list.paths.size(), 1u);
    EXPECT_EQ(list.paths[0], path);
}

TEST(UriList, ListOfExactlyTheLimitIsRead)
{
    const std::string entry = "file:///x\r\n";
    std::string text;
    // Whole eleven-byte entries are appended while they fit. The remaining bytes, fewer than one
    // entry, are padded with a final comment line without a line end, so the text is exactly the
    // limit. For example, a limit of 100 would hold nine entries, making 99 bytes, plus one "#".
    // That is why the expected count is the limit divided by the entry size.
    while (text.size() + entry.size() <= kMaxUriListBytes)
        text += entry;
    text += std::string(kMaxUriListBytes - text.size(), '#');
    ASSERT_EQ(text.size(), kMaxUriListBytes);
    const UriList list = parseUriList(text);
    EXPECT_EQ(list.problem, UriListProblem::NoProblem);
    EXPECT_EQ(list.paths.size(), kMaxUriListBytes / entry.size());
}

}  // namespace
