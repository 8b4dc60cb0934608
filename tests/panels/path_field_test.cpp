/*
 * Checks that pathText reads a PathField up to its first NUL, or to its full capacity when there
 * is none, and that setPathText writes a path, clears everything after it and refuses a path that
 * leaves no room for a NUL.
 */
#include "panels/path_field.hpp"

#include <gtest/gtest.h>

#include <algorithm>

TEST(PathField, TextStopsAtTheNul)
{
    PathField field{};
    EXPECT_EQ(pathText(field), "");
    field[0] = 'a';
    field[1] = 'b';
    // field[2] is still NUL from the {} above, so the 'z' after it is never read.
    field[3] = 'z';
    EXPECT_EQ(pathText(field), "ab");
}

TEST(PathField, FullFieldWithoutNulIsReadToItsEnd)
{
    PathField field;
    field.fill('x');
    EXPECT_EQ(pathText(field), std::string(kPathFieldCapacity, 'x'));
}

TEST(PathField, ShorterPathReplacesTheWholeLongerOne)
{
    PathField field{};
    ASSERT_TRUE(setPathText(field, "/a/much/longer/old/path.png"));
    ASSERT_TRUE(setPathText(field, "/b.png"));
    EXPECT_EQ(pathText(field), "/b.png");
    EXPECT_TRUE(std::all_of(field.begin() + 6, field.end(), [](char c) { return c == '\0'; }));
}

TEST(PathField, At254BytesItFitsAndAt255ItIsRefusedUntouched)
{
    PathField field{};
    ASSERT_TRUE(setPathText(field, "/kept"));
    // A 255-byte path is refused and the field keeps "/kept"; a 254-byte path fits, with
    // field[254] left as its NUL.
    EXPECT_FALSE(setPathText(field, std::string(255, 'y')));
    EXPECT_EQ(pathText(field), "/kept");
    EXPECT_TRUE(setPathText(field, std::string(254, 'y')));
    EXPECT_EQ(pathText(field), std::string(254, 'y'));
    EXPECT_EQ(field[254], '\0');
}
