/*
 * Checks cutting a text at its last delimiter and dropping a final character, including the empty
 * and one-character inputs.
 */
#include "platform/PathSplit.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

TEST(SplitAtLast, CutsAtTheLastDelimiterKeepingItWithTheFolder) {
    struct Case {
        const char* text;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"/opt/lokmar/LokmarUtilities", "/opt/lokmar/", "LokmarUtilities"},
        {"LokmarUtilities", "", "LokmarUtilities"},
        {"/opt/lokmar/", "/opt/lokmar/", ""},
        {"", "", ""},
        {"/x", "/", "x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitAtLast(c.text, "/", 0), c.folder) << c.text;
        EXPECT_EQ(SplitAtLast(c.text, "/", 1), c.name) << c.text;
        // The delimiter stays with part 0, so the two parts joined give back the text, with or
        // without a delimiter in it.
        EXPECT_EQ(SplitAtLast(c.text, "/", 0) + SplitAtLast(c.text, "/", 1), c.text);
    }
}

TEST(SplitAtLast, CaseMattersAndOnlyPartsZeroAndOneExist) {
    EXPECT_EQ(SplitAtLast("aXbxc", "x", 0), "aXbx");
    // The upper-case X at index 1 is the only match, although a lower-case x follows later.
    EXPECT_EQ(SplitAtLast("aXbxc", "X", 1), "bxc");
    EXPECT_EQ(SplitAtLast("a/b", "/", 2), "");
    EXPECT_EQ(SplitAtLast("a\\b\\c", "\\", 1), "c");
}

TEST(DropLastChar, RemovesExactlyOneCharacter) {
    EXPECT_EQ(DropLastChar("ab"), "a");
    // The length of 5 takes in the NUL, so that is the character dropped and the four letters
    // stay.
    EXPECT_EQ(DropLastChar(std::string("name\0", 5)), "name");
    EXPECT_EQ(DropLastChar("a"), "");
    EXPECT_EQ(DropLastChar(""), "");
}

} // namespace
} // namespace lokmar
