/*
 * Checks utf16ToUtf8 case by case: each case pairs UTF-16 input with the UTF-8 it must give, from
 * one-byte to four-byte sequences. Unpaired surrogates, at the end, alone or before a letter, must
 * each become U+FFFD, the bytes EF BF BD.
 */
#include "io/utf16.hpp"

#include <gtest/gtest.h>

struct Utf16Case {
    const char* name;
    std::u16string utf16;
    std::string utf8;
};

// Lets gtest print a failing case as its name and expected text instead of raw bytes.
void PrintTo(const Utf16Case& path, std::ostream* out)
{
    *out << path.name << ": \"" << path.utf8 << "\"";
}

class Utf16ToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16ToUtf8, Converts)
{
    EXPECT_EQ(utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

// Each case's name becomes its test's name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Paths, Utf16ToUtf8,
    ::testing::Values(
        Utf16Case{"Ascii", u"C:\\assets\\hero.png", "C:\\assets\\hero.png"},
        Utf16Case{"TwoAndThreeByteCharacters", u"C:\\caf\u00e9\\\u65e5\u672c.png", "C:\\caf\xc3\xa9\\\xe6\x97\xa5\xe6\x9c\xac.png"},
        Utf16Case{"SurrogatePairOutsideTheBmp", u"C:\\\U0001F3AE.png", "C:\\\xf0\x9f\x8e\xae.png"},
        Utf16Case{"HighestCodePoint", u"\U0010FFFF", "\xf4\x8f\xbf\xbf"},
        Utf16Case{"LoneHighSurrogateAtTheEnd", std::u16string(u"a") + char16_t(0xD83C), "a\xef\xbf\xbd"},
        Utf16Case{"LoneLowSurrogate", std::u16string(u"a") + char16_t(0xDF2E) + u"b", "a\xef\xbf\xbd" "b"},
        Utf16Case{"HighSurrogateFollowedByALetter", std::u16string(1, char16_t(0xD83C)) + u"x", "\xef\xbf\xbdx"},
        Utf16Case{"Empty", u"", ""}),
    [](const ::testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });
