/*
 * Covers reading and writing INI files and splitting text at a delimiter. The two readers differ
 * in what they give for something missing: ReadIniValue "0", ReadIniText an empty string. A write
 * returns 0 when it is refused or fails; otherwise it replaces or adds the key and leaves the
 * other lines, the file mode and a symbolic link as they were. The tests compare whole files, so a
 * changed line end or a lost comment shows up.
 */
#include "core/Ini.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace lokmar {
namespace {

using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

class IniFile : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.file("Setting.ini");
};

TEST_F(IniFile, MissingFileSectionOrKeyGivesTheDefault) {
    EXPECT_EQ(ReadIniValue("Application", "MaxCardAddress", path), "0");
    EXPECT_EQ(ReadIniText("Application", "MaxCardAddress", path), "");
    WriteFile(path, "[Application]\r\nother=1\r\n");
    EXPECT_EQ(ReadIniValue("Application", "MaxCardAddress", path), "0");
    EXPECT_EQ(ReadIniValue("DEBUG", "other", path), "0");
    EXPECT_EQ(ReadIniText("DEBUG", "other", path), "");
}

TEST_F(IniFile, EmptyValueIsNotMissing) {
    WriteFile(path, "[A]\nkey=\n");
    // The key is there, so its empty value wins over the default 0.
    EXPECT_EQ(ReadIniValue("A", "key", path), "");
    EXPECT_EQ(ReadIniText("A", "key", path), "");
}

TEST_F(IniFile, WrittenValueReadsBack) {
    ASSERT_NE(WriteIniValue("Application", "optAutoConnectCOM", "3", path), 0);
    EXPECT_EQ(ReadIniValue("Application", "optAutoConnectCOM", path), "3");
    EXPECT_EQ(ReadFile(path), "[Application]\r\noptAutoConnectCOM=3\r\n");
}

TEST_F(IniFile, LookupIgnoresCaseTrimsAndTakesTheFirstMatch) {
    WriteFile(path, "top=x\n"
                    "  [ application ]  \n"
                    "  MAXCARDADDRESS  =  54  \n"
                    "maxcardaddress=99\n"
                    "[Application]\n"
                    "late=1\n");
    // Names match without regard to case or outer blanks, and the first hit wins: 54 is returned,
    // not the later 99.
    EXPECT_EQ(ReadIniValue("Application", "MaxCardAddress", path), "54");
    EXPECT_EQ(ReadIniValue(" Application ", " maxCardAddress ", path), "54");
    EXPECT_EQ(ReadIniValue("Application", "late", path), "0"); // only the first section counts
    // The key top stands before the first header and so belongs to no section.
    EXPECT_EQ(ReadIniValue("Application", "top", path), "0");
}

TEST_F(IniFile, CrLfAndLfFilesReadAlike) {
    WriteFile(path, "[A]\r\nk=v\r\n");
    EXPECT_EQ(ReadIniValue("A", "k", path), "v");
    WriteFile(path, "[A]\nk=v\n");
    EXPECT_EQ(ReadIniValue("A", "k", path), "v");
    WriteFile(path, "[A]\nk=v"); // no final line end
    EXPECT_EQ(ReadIniValue("A", "k", path), "v");
}

TEST_F(IniFile, ReadIsCutToSizeMinusOne) {
    const std::string longValue(1200, 'x');
    ASSERT_NE(WriteIniValue("A", "k", longValue, path), 0);
    // One place of the size is held back, as for a terminating NUL: the default 1000 gives 999
    // characters and 5 gives 4.
    EXPECT_EQ(ReadIniValue("A", "k", path), std::string(999, 'x'));
    EXPECT_EQ(ReadIniText("A", "k", path, 5), "xxxx");
}

TEST_F(IniFile, WriteReplacesWithoutRegardToCaseAndKeepsEveryOtherLine) {
    const std::string before = "; comment\r\n"
                               "[application]\r\n"
                               "  optLiteModeNoDB = 1 \r\n"
                               "MaxCardAddress=49\r\n"
                               "\r\n"
                               "[DEBUG]\r\n"
                               "optEnableLog_Process=0\r\n";
    WriteFile(path, before);
    ASSERT_NE(WriteIniValue("Application", "maxcardaddress", "54", path), 0);
    std::string expected = before;
    // 17 is the length of MaxCardAddress=49, 14 + 1 + 2. The written line takes the caller's
    // spelling of the key, while its CRLF stays.
    expected.replace(expected.find("MaxCardAddress=49"), 17, "maxcardaddress=54");
    EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(IniFile, NewKeyGoesAfterTheSectionsLastLineAndNewSectionAtTheEnd) {
    WriteFile(path, "[A]\nk=1\n\n[B]\nm=2");
    ASSERT_NE(WriteIniValue("a", "n", "3", path), 0);
    // The new key goes above the blank line that closes the section. m=2 still has no line end; it
    // gets one in the next write, when a line is added behind it.
    EXPECT_EQ(ReadFile(path), "[A]\nk=1\nn=3\n\n[B]\nm=2");
    ASSERT_NE(WriteIniValue("B", "o", "4", path), 0);
    EXPECT_EQ(ReadFile(path), "[A]\nk=1\nn=3\n\n[B]\nm=2\no=4\n");
    ASSERT_NE(WriteIniValue("C", "p", "5", path), 0);
    EXPECT_EQ(ReadFile(path), "[A]\nk=1\nn=3\n\n[B]\nm=2\no=4\n[C]\np=5\n");
}

TEST_F(IniFile, LineBreakOrNulInsideANameOrValueIsRefused) {
    WriteFile(path, "[A]\r\nk=1\r\n");
    // Built by count because a string made from a plain literal would end at the NUL.
    const std::string nul(1, '\0');
    const struct {
        std::string section, key, value;
    } refused[] = {
        {"A", "k", "2\r\n[Evil]\r\nx=1"},
        {"A", "k", "2\nbad=1"},
        {"A", "k", "2\r"},
        {"A", "k\nbad", "2"},
        {"A\n[B", "k", "2"},
        {"A", "k", "2" + nul + "3"},
    };
    // Let through, the first value would write a section header of its own, and later reads would
    // find it.
    for (const auto& w : refused) {
        EXPECT_EQ(WriteIniValue(w.section, w.key, w.value, path), 0) << w.value;
    }
    EXPECT_EQ(ReadFile(path), "[A]\r\nk=1\r\n");
}

TEST_F(IniFile, WriteIntoAMissingFolderReturnsZero) {
    const std::string inMissingFolder = folder.file("nowhere/Setting.ini");
    EXPECT_EQ(WriteIniValue("A", "k", "1", inMissingFolder), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere"));
}

TEST_F(IniFile, ReadOnlyFileIsLeftAlone) {
    WriteFile(path, "[A]\nk=1\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read);
    // Replacing a file by renaming needs rights on the folder, not on the file, so the file's own
    // mode has to be honoured separately.
    EXPECT_EQ(WriteIniValue("A", "k", "2", path), 0);
    EXPECT_EQ(ReadIniValue("A", "k", path), "1");
}

TEST_F(IniFile, WriteLeavesNoTemporaryFileAndKeepsTheMode) {
    WriteFile(path, "[A]\nk=1\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
    ASSERT_NE(WriteIniValue("A", "k", "2", path), 0);
    // Counting the entries catches a leftover temporary file: Setting.ini must be alone in the
    // folder.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1);
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(IniFile, WriteThroughASymbolicLinkChangesTheTarget) {
    const std::string target = folder.file("real.ini");
    WriteFile(target, "[A]\nk=1\n");
    std::filesystem::create_symlink(target, path);
    ASSERT_NE(WriteIniValue("A", "k", "2", path), 0);
    // Renaming a new file over path would have replaced the link itself.
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(ReadIniValue("A", "k", target), "2");
}

TEST(SplitTextAt, CutsAtTheFirstDelimiter) {
    // Parts 0 and 1 are the text before and after the first delimiter, so a,b,c gives b,c for 1;
    // without a delimiter both are empty. In these cases parts 2 and 3 give the first two
    // characters of those sides, ab and xy, and number 7 gives an empty string.
    const struct {
        const char *text, *delimiter;
        int part;
        const char* expected;
    } cases[] = {
        {"<02>AB<0D><0A><02>C", "<0D><0A>", 0, "<02>AB"},
        {"<02>AB<0D><0A><02>C", "<0D><0A>", 1, "<02>C"},
        {"abc", ",", 0, ""},
        {"abc", ",", 1, ""},
        {"a,b,c", ",", 1, "b,c"},
        {"a,", ",", 1, ""},
        {",a", ",", 0, ""},
        {"a,b", ",", 7, ""},
        {"abcd,xyz", ",", 2, "ab"},
        {"abcd,xyz", ",", 3, "xy"},
        {"AxB", "x", 0, "A"},
        {"AXB", "x", 0, ""}, // case matters
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTextAt(c.text, c.delimiter, c.part), c.expected)
            << c.text << " part " << c.part;
    }
    // The left side has one character here, and in the next line the right side has none: too few
    // for the two that parts 2 and 3 take.
    EXPECT_THROW(SplitTextAt("a,b", ",", 2), std::out_of_range);
    EXPECT_THROW(SplitTextAt("ab,", ",", 3), std::out_of_range);
}

} // namespace
} // namespace lokmar
