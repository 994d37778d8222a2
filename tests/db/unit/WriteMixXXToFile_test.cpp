/*
 * Checks WriteMixXXToFile, which turns byte-text such as <0D> into raw bytes, replaces the file's
 * content with them plus CR LF, and returns the count of converted bytes without the line end. A
 * failed open or write gives 0, and so does empty text, so the result alone does not tell the two
 * apart.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "OpenDescriptors.h"
#include "db/WriteMixXXToFile.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

TEST(WriteMixXXToFileTest, WritesConvertedTextAsOneCrLfLine) {
    test::TempFolder folder;
    const std::string path = folder.file("out.txt");
    std::ofstream(path) << "old content that must go";
    EXPECT_EQ(WriteMixXXToFile("a<0D>b", path), 3);
    EXPECT_EQ(test::ReadFile(path), std::string("a\rb\r\n"));
    EXPECT_EQ(WriteMixXXToFile("", path), 0);
    EXPECT_EQ(test::ReadFile(path), "\r\n");
    EXPECT_EQ(WriteMixXXToFile("<00><FF>", path), 2);
    // The length 4 is passed because the text starts with a NUL, which would otherwise end it at
    // once.
    EXPECT_EQ(test::ReadFile(path), std::string("\0\xFF\r\n", 4));
}

TEST(WriteMixXXToFileTest, PathThatCannotBeOpenedGivesZero) {
    test::TempFolder folder;
    EXPECT_EQ(WriteMixXXToFile("abc", folder.file("missing/out.txt")), 0);
    EXPECT_FALSE(std::ifstream(folder.file("missing/out.txt")).good());
}

// A full disk (/dev/full) fails the write: 0, and the file is let go like on every other path.
TEST(WriteMixXXToFileTest, NoPathLeavesADescriptorOpen) {
    test::TempFolder folder;
    const std::size_t before = test::OpenDescriptorCount();
    EXPECT_EQ(WriteMixXXToFile("abc", folder.file("out.txt")), 3);
    EXPECT_EQ(WriteMixXXToFile("abc", "/dev/full"), 0);
    EXPECT_EQ(WriteMixXXToFile("abc", folder.file("missing/out.txt")), 0);
    EXPECT_EQ(test::OpenDescriptorCount(), before);
}

} // namespace
} // namespace lokmar
