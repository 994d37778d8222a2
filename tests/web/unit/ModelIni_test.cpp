// Model.ini: the web application's database settings, with the password as it stands, readable
// by its owner only.
#include "core/SystemServices.h"
#include "db/DBConnectSettings.h"
#include "support/TempFolder.h"
#include "web/server/ModelIni.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {
namespace {

// One set of values for the tests here; the time zone is not among them, because the written gmt
// line comes from the system.
DBConnectSettings Settings() {
    DBConnectSettings s;
    s.UserName = "lokmar_web";
    // Byte-text tokens, quotes and separators are part of the password, not notation.
    s.UserPassword = "p<3C>w;d'\"{}=%";
    s.DatabaseName = "lokmar";
    s.Port = "5433";
    return s;
}

TEST(ModelIni, FiveLinesAndAnEmptyOneWithThePasswordAsItStands) {
    test::TempFolder folder;
    const std::string path = folder.file("root/Models/Model.ini");
    ASSERT_TRUE(CreateModelForWWW(path, Settings(), std::nullopt));
    // The expected offset is asked from the system as well, so the test holds in whatever time
    // zone it runs.
    EXPECT_EQ(folder.read("root/Models/Model.ini"),
              "db_user = lokmar_web\r\ndb_password = p<3C>w;d'\"{}=%\r\ndb_database = lokmar\r\n"
              "db_port = 5433\r\ngmt = " +
                  std::to_string(GetGmtOffsetHours()) + "\r\n\r\n");
}

TEST(ModelIni, OnlyItsOwnerMayReadIt) {
    test::TempFolder folder;
    const std::string path = folder.file("Model.ini");
    // The file exists beforehand and is readable by all, so this shows that replacing it narrows
    // its mode, not just that a new file gets the right one.
    folder.write("Model.ini", "old, readable by all");
    ::chmod(path.c_str(), 0644);
    ASSERT_TRUE(CreateModelForWWW(path, Settings(), std::nullopt));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type and keeps the permission bits together with setuid, setgid and
    // sticky.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(ModelIni, AsRootItBelongsToTheWebServersWorkers) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another account";
    test::TempFolder folder;
    const std::string path = folder.file("Model.ini");
    ASSERT_TRUE(CreateModelForWWW(path, Settings(), Account{65534, 65534}));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    // Changing the owner must not widen the mode: the workers read the file as its owner.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

TEST(ModelIni, AnEmptyPathWritesNothingAndAnUnwritableFolderKeepsTheOldFile) {
    EXPECT_FALSE(CreateModelForWWW("", Settings(), std::nullopt));
    test::TempFolder folder;
    folder.write("Models/Model.ini", "old");
    ::chmod(folder.file("Models/Model.ini").c_str(), 0400);
    // The old file itself is read-only here, mode 0400. The call reports false and leaves the old
    // text whole, not cut short.
    EXPECT_FALSE(CreateModelForWWW(folder.file("Models/Model.ini"), Settings(), std::nullopt));
    EXPECT_EQ(folder.read("Models/Model.ini"), "old");
}

// nobody is shared by other daemons: the system's web server account where there is one.
TEST(WebWorkerAccount, AsRootTheProgramFoldersOwnerOrWwwDataOrElseNobody) {
    test::TempFolder folder;
    const auto account = WebWorkerAccount(folder.path().string());
    if (::geteuid() != 0) {
        EXPECT_FALSE(account.has_value());
        return;
    }
    ASSERT_TRUE(account.has_value());
    const passwd* webServer = ::getpwnam("www-data");
    // getpwnam may reuse its result's storage. The second call is made only when the first found
    // nothing, so shared is not overwritten by it.
    const passwd* shared = webServer ? webServer : ::getpwnam("nobody");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(account->uid, shared->pw_uid); // root's own folder: www-data, or else nobody
    EXPECT_EQ(account->gid, shared->pw_gid);
    // Takes plain numbers, so no such accounts need exist. They differ so that a swapped user and
    // group would show.
    ASSERT_EQ(::chown(folder.path().c_str(), 1234, 4321), 0);
    const auto owner = WebWorkerAccount(folder.path().string());
    ASSERT_TRUE(owner.has_value());
    EXPECT_EQ(owner->uid, 1234u);
    EXPECT_EQ(owner->gid, 4321u);
}

} // namespace
} // namespace lokmar
