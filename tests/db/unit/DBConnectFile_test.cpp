/*
 * Saves and reads the database connection file in a fresh folder for each test and checks both
 * sides: the bytes on disk and the process-wide settings that reading fills. Saving seals the
 * password and the connection string with a key kept in a file beside the connection file, so the
 * folder decides which values can be opened again. Reading answers with one letter for each value
 * that came out empty, and with an empty text when none did.
 */
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "OpenDescriptors.h"
#include "core/Ini.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/OdbcConnectionString.h"
#include "db/SecretProtection.h"
#include "support/TempFolder.h"

namespace lokmar {
namespace {

// The mask drops the file type and keeps the permission bits. The failure value lies above 07777,
// so it can never equal a real mode.
unsigned fileMode(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFFu;
}

class DBConnectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings outlive a test, so they are cleared here and again in TearDown; otherwise
        // values read by one test could satisfy the checks of the next.
        dbConnectSettings() = {};
        paths.DBConnectIniPath = folder.file("DBConnect.ini");
        paths.AppPath = "/opt/lokmar";
    }
    void TearDown() override { dbConnectSettings() = {}; }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before a test reads it.
    void writeFile(const std::string& text) { std::ofstream(paths.DBConnectIniPath) << text; }

    test::TempFolder folder;
    AppPaths paths;
};

TEST_F(DBConnectFileTest, SavedFileHoldsNoClearPasswordAndReadsBackInClear) {
    // Semicolon, braces and quotes have a meaning in connection strings or ini files, so a missing
    // escape would show.
    const std::string password = "p;ss{w}'\"rd";
    ASSERT_EQ(SaveDBConnectToIni("db.local", "lokmar", "owner", password, "5432", "ignored",
                                 "PostgreSQL", paths),
              "");

    const std::string bytes = test::ReadFile(paths.DBConnectIniPath);
    EXPECT_EQ(bytes.find(password), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("Pwd=p"), std::string::npos) << bytes;
    // The connection string holds the password too, so it must be sealed as a whole; not even its
    // keyword may show.
    EXPECT_EQ(bytes.find("Pwd="), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("UserPassword=SB1:"), std::string::npos) << bytes;
    EXPECT_EQ(fileMode(paths.DBConnectIniPath), 0600u);
    EXPECT_EQ(fileMode(folder.file(kSecretKeyFileName)), 0600u);

    // The file has no section named "anything", so the values come from [DB] alone.
    EXPECT_EQ(ReadFromDBConnect("anything", paths), "");
    const DBConnectSettings& s = dbConnectSettings();
    EXPECT_EQ(s.Host, "db.local");
    EXPECT_EQ(s.Port, "5432");
    EXPECT_EQ(s.DatabaseName, "lokmar");
    EXPECT_EQ(s.UserName, "owner");
    EXPECT_EQ(s.UserPassword, password);
    // The path handed to the save, "ignored", does not come back; reading gives the application's
    // folder.
    EXPECT_EQ(s.DatabasePath, "/opt/lokmar");
    EXPECT_EQ(s.Driver, "{PostgreSQL UNICODE}");
    // The password stands in braces because of its semicolon, and its own closing brace is
    // doubled: "w}" becomes "w}}".
    EXPECT_EQ(s.ConnectionString,
              "Driver={PostgreSQL UNICODE};Server=db.local;Port=5432;Database=lokmar;"
              "Uid=owner;Pwd={p;ss{w}}'\"rd};");
    // Mode is written to the file, but reading leaves the setting empty.
    EXPECT_EQ(s.Mode, "");
    EXPECT_EQ(ReadIniText("DB", "Mode", paths.DBConnectIniPath), "PostgreSQL");
}

TEST_F(DBConnectFileTest, KeysAreWrittenInTheirOrder) {
    ASSERT_EQ(SaveDBConnectToIni("h", "d", "u", "p", "1", "", "PostgreSQL", paths), "");
    const std::string bytes = test::ReadFile(paths.DBConnectIniPath);
    std::size_t last = 0;
    for (const char* key : {"[DB]", "Mode=", "Host=", "Port=", "DatabaseName=", "UserName=",
                            "UserPassword=", "DatabasePath=", "ConnectionString="}) {
        const auto at = bytes.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        // The + 1 lets "[DB]" stand at offset 0, where last is still 0.
        EXPECT_GT(at + 1, last) << key;
        last = at;
    }
}

// The caller's window events run once after every key reaches the file.
TEST_F(DBConnectFileTest, PendingEventsRunAfterEachWrite) {
    std::vector<std::string> lastKeySeen;
    const auto afterEachWrite = [&] {
        const std::string bytes = test::ReadFile(paths.DBConnectIniPath);
        // Starting three bytes before the end passes over the line break that closes the file and
        // finds the one before the last line. Each write appends its key, so that line holds the
        // newest one.
        const auto lineStart = bytes.rfind('\n', bytes.size() - 3) + 1;
        lastKeySeen.push_back(bytes.substr(lineStart, bytes.find('=', lineStart) - lineStart));
    };
    ASSERT_EQ(SaveDBConnectToIni("h", "d", "u", "p", "1", "", "PostgreSQL", paths, afterEachWrite),
              "");
    EXPECT_EQ(lastKeySeen,
              (std::vector<std::string>{"Mode", "Host", "Port", "DatabaseName", "UserName",
                                        "UserPassword", "DatabasePath", "ConnectionString"}));
}

TEST_F(DBConnectFileTest, SavingLeavesNoDescriptorOpen) {
    const std::size_t before = test::OpenDescriptorCount();
    ASSERT_EQ(SaveDBConnectToIni("h", "d", "u", "p", "1", "", "PostgreSQL", paths), "");
    // The second save fails because its folder does not exist, so the count covers the error path
    // as well.
    AppPaths missing = paths;
    missing.DBConnectIniPath = folder.file("no/such/DBConnect.ini");
    EXPECT_NE(SaveDBConnectToIni("h", "d", "u", "p", "1", "", "PostgreSQL", missing), "");
    EXPECT_EQ(test::OpenDescriptorCount(), before);
}

TEST_F(DBConnectFileTest, HandWrittenClearTextFileReadsTheSame) {
    // The password begins with the marker of sealed values, but what follows is not base64, so it
    // is taken as clear text. [AppPath] is replaced by the application's folder, and the line ends
    // are CR LF.
    writeFile("[DB]\r\nHost=h\r\nPort=5432\r\nDatabaseName=d\r\nUserName=u\r\n"
              "UserPassword=SB1:not base64!\r\nDatabasePath=[AppPath]\r\n"
              "ConnectionString=Driver={PostgreSQL UNICODE};Server=h;Pwd=secret;\r\n");
    EXPECT_EQ(ReadFromDBConnect("PostgreSQL", paths), "");
    EXPECT_EQ(dbConnectSettings().UserPassword, "SB1:not base64!");
    EXPECT_EQ(dbConnectSettings().DatabasePath, "/opt/lokmar");
    EXPECT_EQ(dbConnectSettings().ConnectionString,
              "Driver={PostgreSQL UNICODE};Server=h;Pwd=secret;");
}

TEST_F(DBConnectFileTest, EmptyKeysGiveTheirLetters) {
    // The letters A to G stand for Host, Port, DatabaseName, UserName, UserPassword, DatabasePath
    // and ConnectionString in that order. The last case has only Port, UserName and UserPassword,
    // which leaves A, C, F and G.
    struct Case {
        std::string file;
        std::string letters;
    };
    const std::vector<Case> cases{
        {"", "ABCDEFG"},
        {"[Other]\nHost=h\n", "ABCDEFG"},
        {"[DB]\nHost=h\nPort=1\nDatabaseName=d\nUserName=u\nDatabasePath=x\nConnectionString=c\n",
         "E"},
        {"[DB]\nHost=h\nPort=1\nDatabaseName=d\nUserName=u\nUserPassword=p\nDatabasePath=\n"
         "ConnectionString=c\n",
         "F"},
        {"[DB]\nPort=1\nUserName=u\nUserPassword=p\n", "ACFG"},
    };
    for (const auto& c : cases) {
        writeFile(c.file);
        // A leftover value shows that reading overwrites a setting even when its key is absent.
        dbConnectSettings().Host = "stale";
        EXPECT_EQ(ReadFromDBConnect("PostgreSQL", paths), c.letters) << c.file;
        EXPECT_EQ(dbConnectSettings().Driver, "{PostgreSQL UNICODE}");
        if (c.letters == "ABCDEFG") {
            const DBConnectSettings& s = dbConnectSettings();
            EXPECT_TRUE(s.Host.empty() && s.Port.empty() && s.DatabaseName.empty() &&
                        s.UserName.empty() && s.UserPassword.empty() && s.DatabasePath.empty() &&
                        s.ConnectionString.empty());
        }
    }
}

TEST_F(DBConnectFileTest, TemplateAndDataPathComeFromTheTypeSection) {
    // The template already puts the password's slot in braces, so filling it only doubles the
    // closing brace inside: "a}b" gives "{a}}b}".
    writeFile("[PostgreSQL]\nConnectionString=Server=[Host];Port=[Port];Pwd={[UserPassword]};"
              "Path=[DatabasePath];\nDatabasePath=/srv/pg\n");
    ASSERT_EQ(SaveDBConnectToIni("h", "d", "u", "a}b", "9", "", "PostgreSQL", paths), "");
    EXPECT_EQ(ReadFromDBConnect("PostgreSQL", paths), "");
    EXPECT_EQ(dbConnectSettings().DatabasePath, "/srv/pg");
    EXPECT_EQ(dbConnectSettings().ConnectionString, "Server=h;Port=9;Pwd={a}}b};Path=/srv/pg;");
    // The template itself is only read.
    EXPECT_EQ(ReadIniText("PostgreSQL", "DatabasePath", paths.DBConnectIniPath), "/srv/pg");
}

TEST_F(DBConnectFileTest, ValueSealedWithAnotherKeyReadsEmpty) {
    test::TempFolder other;
    const auto foreign = ProtectSecret("secret", other.path().string());
    ASSERT_TRUE(foreign);
    // Without a key of its own this folder would test a missing key instead of a wrong one.
    ASSERT_TRUE(ProtectSecret("x", folder.path().string())); // this folder's own key
    writeFile("[DB]\nHost=h\nPort=1\nDatabaseName=d\nUserName=u\nUserPassword=" + *foreign +
              "\nDatabasePath=p\nConnectionString=c\n");
    // A value that cannot be opened counts as empty, so only the password's letter E is reported.
    EXPECT_EQ(ReadFromDBConnect("PostgreSQL", paths), "E");
    EXPECT_EQ(dbConnectSettings().UserPassword, "");
}

TEST_F(DBConnectFileTest, ProtectionRoundTripsAndUsesFreshNonces) {
    const std::string dir = folder.path().string();
    const std::string secret(999, 'x');
    const auto first = ProtectSecret(secret, dir);
    const auto second = ProtectSecret(secret, dir);
    ASSERT_TRUE(first && second);
    // Equal secrets must not give equal sealed texts, or the file would show that two values are
    // the same.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(RevealSecret(*first, dir), secret);
    EXPECT_EQ(RevealSecret(*second, dir), secret);
    // Text without the marker comes back unchanged, which keeps files written by hand readable.
    EXPECT_EQ(RevealSecret("plain old", dir), "plain old");
}

// The marker with nothing behind it is a protected value that holds nothing: an empty secret.
TEST_F(DBConnectFileTest, MarkerWithoutSealedBytesIsAnEmptySecret) {
    writeFile("[DB]\nHost=h\nPort=1\nDatabaseName=d\nUserName=u\nUserPassword=SB1:"
              "\nDatabasePath=p\nConnectionString=SB1:\n");
    EXPECT_EQ(ReadFromDBConnect("PostgreSQL", paths), "EG");
    EXPECT_EQ(dbConnectSettings().UserPassword, "");
    EXPECT_EQ(dbConnectSettings().ConnectionString, "");
    EXPECT_EQ(RevealSecret(kProtectedPrefix, folder.path().string()), "");
}

TEST_F(DBConnectFileTest, UnwritableFolderGivesErrorText) {
    AppPaths missing;
    missing.DBConnectIniPath = folder.file("no/such/DBConnect.ini");
    const std::string result =
        SaveDBConnectToIni("h", "d", "u", "p", "1", "", "PostgreSQL", missing);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(result.rfind("Error :", 0), 0u) << result;
    EXPECT_TRUE(result.ends_with("(75), SaveDBConnectToIni")) << result;
}

} // namespace
} // namespace lokmar
