/*
 * Exercises the file helpers on real files in temporary folders. Missing files, blocked paths and
 * occupied targets lead to an empty text, false or no change, not to an exception. Paths are split
 * at the last slash, text is read with CRLF line ends but written as given, and a move does not
 * overwrite a file. Deleting goes through the user's trash, which a fixture redirects with an
 * environment variable so that the real one is left alone.
 */
#include "core/FileHelpers.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempFolder;
using test::WriteFile;

TEST(FileHelpers, FileExistsTellsFilesFromFolders) {
    TempFolder folder;
    const std::string file = folder.file("a.ini");
    WriteFile(file, "x");
    EXPECT_TRUE(FileExists(file));
    // With true as second argument folders count as well as files.
    EXPECT_TRUE(FileExists(file, true));
    EXPECT_FALSE(FileExists(folder.path().string()));
    EXPECT_TRUE(FileExists(folder.path().string(), true));
    EXPECT_FALSE(FileExists(folder.file("missing")));
    EXPECT_FALSE(FileExists(folder.file("missing"), true));
    EXPECT_FALSE(FileExists(""));
}

TEST(FileHelpers, PathPieces) {
    EXPECT_EQ(GetFileNameFromPath("/App/Data/a.csv"), "a.csv");
    EXPECT_EQ(GetFolderFromPath("/App/Data/a.csv"), "/App/Data/");
    EXPECT_EQ(GetFileNameFromPath("/App/"), "");
    EXPECT_EQ(GetFileNameFromPath("a.csv"), "a.csv");
    EXPECT_EQ(GetFileNameFromPath(""), "");
    EXPECT_EQ(GetFolderFromPath("a.csv"), "");
}

TEST(FileHelpers, MakeDirPathCreatesUpToTheLastSlash) {
    TempFolder folder;
    const std::string root = folder.path().string();
    MakeDirPath(root + "/debug/");
    // What follows the last slash counts as a file name, so services.ini is not made into a
    // folder.
    MakeDirPath(root + "/services/setting/services.ini");
    EXPECT_TRUE(fs::is_directory(root + "/debug"));
    EXPECT_TRUE(fs::is_directory(root + "/services/setting"));
    EXPECT_FALSE(fs::exists(root + "/services/setting/services.ini"));
    const fs::path before = fs::current_path();
    MakeDirPath(root + "/debug/");
    // The current folder belongs to the whole process, so making folders must not shift it.
    EXPECT_EQ(fs::current_path(), before);
    // A plain file in the way makes it impossible to create a folder below that name.
    WriteFile(root + "/blocker", "");
    MakeDirPath(root + "/blocker/deeper/x"); // cannot be made: ignored
    EXPECT_FALSE(fs::exists(root + "/blocker/deeper"));
}

TEST(FileHelpers, ReadTextFileEndsEveryLineWithCrLf) {
    TempFolder folder;
    const std::string file = folder.file("t.txt");
    WriteFile(file, "a\r\nb");
    EXPECT_EQ(ReadTextFile(file), "a\r\nb\r\n");
    WriteFile(file, "a\nb\n");
    // Text that already ends in a line end gains no extra empty line, while the unfinished b above
    // was completed.
    EXPECT_EQ(ReadTextFile(file), "a\r\nb\r\n");
    WriteFile(file, "");
    EXPECT_EQ(ReadTextFile(file), "");
    EXPECT_EQ(ReadTextFile(folder.file("missing")), "");
}

TEST(FileHelpers, WriteTextFileWritesExactlyTheText) {
    TempFolder folder;
    const std::string file = folder.file("httpd.conf");
    EXPECT_TRUE(WriteTextFile(file, "Listen 8080\r\n"));
    EXPECT_TRUE(WriteTextFile(file, "x"));
    // The shorter text leaves nothing of the first one behind.
    EXPECT_EQ(ReadFile(file), "x");
    EXPECT_FALSE(WriteTextFile(folder.file("missing/httpd.conf"), "x"));
}

TEST(FileHelpers, MoveFileOrFolder) {
    TempFolder folder;
    const std::string root = folder.path().string();
    WriteFile(root + "/report.csv", "rows");
    fs::create_directories(root + "/cache");
    // An existing folder as target means move into it; below, a target that does not exist is
    // taken as the new name.
    MoveFileOrFolder(root + "/report.csv", root + "/cache"); // into an existing folder
    EXPECT_EQ(ReadFile(root + "/cache/report.csv"), "rows");
    EXPECT_FALSE(fs::exists(root + "/report.csv"));

    MoveFileOrFolder(root + "/cache", root + "/renamed");
    EXPECT_EQ(ReadFile(root + "/renamed/report.csv"), "rows");

    WriteFile(root + "/other.csv", "new");
    WriteFile(root + "/kept.csv", "old");
    MoveFileOrFolder(root + "/other.csv", root + "/kept.csv"); // never replaces
    EXPECT_EQ(ReadFile(root + "/kept.csv"), "old");
    EXPECT_EQ(ReadFile(root + "/other.csv"), "new");

    MoveFileOrFolder(root + "/missing", root + "/x"); // changes nothing
    EXPECT_FALSE(fs::exists(root + "/x"));
}

// The trash lives below XDG_DATA_HOME; the test points it into its own folder.
class TrashFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            // Copied because setenv may invalidate the pointer that getenv gave.
            saved_ = old;
        }
        ::setenv("XDG_DATA_HOME", folder.file("share").c_str(), 1);
        fs::create_directories(folder.file("share"));
    }
    void TearDown() override {
        // An empty saved_ means there was no value to restore, so the variable is removed.
        if (saved_.empty()) {
            ::unsetenv("XDG_DATA_HOME");
        } else {
            ::setenv("XDG_DATA_HOME", saved_.c_str(), 1);
        }
    }
    TempFolder folder;
    std::string saved_;
};

TEST_F(TrashFixture, DeleteFilesSendsToTheTrashUpToTheFirstEmptyPath) {
    const std::string first = folder.file("first.csv");
    const std::string third = folder.file("third.csv");
    WriteFile(first, "1");
    WriteFile(third, "3");
    // The empty second path ends the list, so third.csv stays although it exists.
    DeleteFiles(first, "", third);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(third));
    EXPECT_TRUE(fs::exists(folder.file("share/Trash/files/first.csv")));
    DeleteFiles(folder.file("missing.csv")); // nothing happens
}

} // namespace
} // namespace lokmar
