// The backup engine against the private PostgreSQL: pg_dump in custom format, pg_restore in one
// transaction, the password only in a file of mode 0600, and the hand-over file.
#include "Catalogue.h"
#include "ProgramTables.h"
#include "TestServer.h"
#include "core/Ini.h"
#include "db/SchemaAdmin.h"
#include "support/TempFolder.h"
#include "web/BackupEngineRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <thread>

namespace lokmar {
namespace {

using test::QueryValue;
using test::RunSql;
using test::testServer;

// One database, one folder and one engine per test. The order of the members matters: the engine
// is built from the paths and the connection string of the two before it and is destroyed ahead of
// them.
struct Engine : ::testing::Test {
    test::TestDatabase db;
    test::TempFolder folder;
    BackupEngineRun engine{folder.file("Setting.ini"), folder.file("backup_restore"),
                           db.connectionString()};
    void SetUp() override {
        // MadeProgramTables returns empty text on success; anything else ends the set-up and
        // appears in the test's output.
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        RunSql(db.connectionString(),
               "INSERT INTO tbuser (card_id, first_name, last_name) VALUES ('00000001', 'Ann', "
               "'Lee')");
    }
    // The names are ordered by card_id so that the result is stable: a second user surviving a
    // restore would show as "Ann,New".
    std::string users() {
        return QueryValue(db.connectionString(), "SELECT string_agg(first_name, ',' ORDER BY "
                                                 "card_id) FROM tbuser");
    }
};

TEST_F(Engine, BacksUpAndRestoresTheDatabase) {
    const std::string dump = engine.Backup();
    ASSERT_FALSE(dump.empty());
    EXPECT_TRUE(IsCustomFormatDump(dump));
    struct stat info {};
    ASSERT_EQ(::stat(dump.c_str(), &info), 0);
    // The mask keeps the permission bits and drops the file type; 0600 lets the owner alone read
    // and write.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string second = engine.Backup();
    EXPECT_NE(second, dump) << "each dump has a name of its own";
    // Counts the entries of the folder: two dumps and nothing else. A password file left by either
    // backup would make it three.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.file("backup_restore")),
                            std::filesystem::directory_iterator{}),
              2)
        << "the password file is gone";

    // Three changes made after the dump: an edited name, a new user and a request. The restore has
    // to undo the first two, giving "Ann" and not "Changed,New", and must leave the third alone.
    RunSql(db.connectionString(), "UPDATE tbuser SET first_name = 'Changed'; INSERT INTO tbuser "
                                  "(card_id, first_name) VALUES ('00000002', 'New'); INSERT INTO "
                                  "request_response (transaction_id) VALUES ('in-flight')");
    ASSERT_TRUE(engine.Restore(dump));
    EXPECT_EQ(users(), "Ann");
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT transaction_id FROM request_response"),
              "in-flight")
        << "the requests in flight stay";
}

TEST_F(Engine, RefusesAFileThatIsNoCustomDump) {
    // Were the file run as plain SQL, the table would be gone and the query for the users below
    // would fail.
    test::WriteFile(folder.file("plain.sql"), "DROP TABLE tbuser;");
    EXPECT_FALSE(engine.Restore(folder.file("plain.sql")));
    EXPECT_FALSE(engine.Restore(folder.file("missing.dump")));
    EXPECT_EQ(users(), "Ann");
}

TEST_F(Engine, AFailedRestoreLeavesNothingOfItBehind) {
    const std::string dump = engine.Backup();
    ASSERT_FALSE(dump.empty());
    // A table the dump cannot recreate over: the restore fails half-way and rolls back whole.
    RunSql(db.connectionString(), "UPDATE tbuser SET first_name = 'Kept'; CREATE VIEW "
                                  "holders AS SELECT * FROM tbuser");
    // The view depends on tbuser, so PostgreSQL refuses to drop the table. "Kept" instead of "Ann"
    // then shows that no data of the dump stayed.
    EXPECT_FALSE(engine.Restore(dump));
    EXPECT_EQ(users(), "Kept");
}

TEST_F(Engine, ServesTheHandOverFile) {
    const std::string ini = folder.file("Setting.ini");
    // Stage "1" is the request. Step serves it, sets Stage back to "0" and puts the path of the
    // dump in File, from where the restore below takes it.
    WriteIniValue("InstantBackup", "Stage", "1", ini);
    EXPECT_TRUE(engine.Step());
    EXPECT_EQ(ReadIniText("InstantBackup", "Stage", ini), "0");
    const std::string dump = ReadIniText("InstantBackup", "File", ini);
    EXPECT_TRUE(IsCustomFormatDump(dump)) << dump;

    // With the table emptied, Ann can only come back out of the dump.
    RunSql(db.connectionString(), "DELETE FROM tbuser");
    WriteIniValue("InstantRestore", "Stage", "1", ini);
    WriteIniValue("InstantRestore", "File", dump, ini);
    EXPECT_TRUE(engine.Step());
    EXPECT_EQ(ReadIniText("InstantRestore", "Stage", ini), "0");
    EXPECT_EQ(ReadIniText("InstantRestore", "File", ini), "") << "a restore that worked";
    EXPECT_EQ(users(), "Ann");
    // Step tells whether there was anything to serve, not whether it worked: it also returns true
    // for a backup that fails.
    EXPECT_FALSE(engine.Step()) << "nothing asked";

    // Close ends the loop with exit code 0. The flag is put back to "0", so the same request does
    // not also end the next run.
    WriteIniValue("General", "Close", "1", ini);
    EXPECT_EQ(RunBackupEngine(engine, std::chrono::milliseconds(10), std::chrono::seconds(30)), 0);
    EXPECT_EQ(ReadIniText("General", "Close", ini), "0");
}

// Whether process pid has ended (a zombie not yet collected counts as ended).
bool Ended(const std::string& pid) {
    const std::string stat = test::ReadFile("/proc/" + pid + "/stat");
    // The line reads like "4711 (sleep) Z 1 ...". The name in brackets may itself hold spaces or
    // brackets, so the last ')' is looked for and the state letter is two characters after it. An
    // empty read means the process is gone.
    const auto close = stat.rfind(')');
    return stat.empty() || (close != std::string::npos && stat.substr(close + 2, 1) == "Z");
}

// A dump that hangs (waiting for a lock, say) is ended once it outlives its time limit, with
// everything it started, and counts as failed, so the request is answered.
TEST_F(Engine, AToolThatOutlivesItsTimeLimitIsEndedAsFailed) {
    // This folder is put at the front of PATH, so the engine starts the script written here as
    // pg_dump. The script takes the output path from --file=, starts a 40-second sleep in the
    // background and writes that process's id to "child", so the test can follow something the
    // tool itself started.
    const std::string bin = folder.file("bin");
    std::filesystem::create_directories(bin);
    // It would hand over a dump, but only after a long while.
    test::WriteFile(bin + "/pg_dump", "#!/bin/sh\n"
                                      "for a; do case $a in --file=*) out=${a#--file=} ;; esac; "
                                      "done\n"
                                      "sleep 40 &\n"
                                      "echo $! > \"" +
                                          folder.file("child") +
                                          "\"\n"
                                          "wait\n"
                                          "printf PGDMP > \"$out\"\n");
    // The script needs the execute bit, or the search through PATH would pass over it.
    std::filesystem::permissions(bin + "/pg_dump", std::filesystem::perms::owner_all);
    // Copied into a string because setenv may invalidate the pointer that getenv returned; the
    // copy also restores PATH after the step.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    EXPECT_EQ(engine.ToolTimeLimit(), BackupEngineRun::kDefaultToolTimeLimit);
    // Written after the engine was built: the limit is looked up in the file later, so a change
    // needs no new engine.
    WriteIniValue("General", BackupEngineRun::kToolTimeLimitKey, "1", folder.file("Setting.ini"));
    WriteIniValue("InstantBackup", "Stage", "1", folder.file("Setting.ini"));

    EXPECT_TRUE(engine.Step());
    ::setenv("PATH", path.c_str(), 1);

    // Stage returns to "0" after a failure too, so whoever asked is not left waiting; the empty
    // File is what tells failure from success.
    EXPECT_EQ(ReadIniText("InstantBackup", "Stage", folder.file("Setting.ini")), "0");
    EXPECT_EQ(ReadIniText("InstantBackup", "File", folder.file("Setting.ini")), "")
        << "a failed backup hands over no file";
    const std::string child = test::ReadFile(folder.file("child"));
    // An empty file would mean the script never got as far as starting its child, and the checks
    // below would prove nothing.
    ASSERT_FALSE(child.empty());
    // A killed process may take a moment to go, hence the polling. The 30 seconds stay below the
    // child's sleep of 40, so a child that merely ran out should not pass for one that was ended.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!Ended(child.substr(0, child.find('\n'))) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(Ended(child.substr(0, child.find('\n')))) << "what the tool started ends too";
    // Neither a half-written dump nor the password file remains.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("backup_restore")));
}

// The tools read a database name that looks like connection settings as settings: the name
// must reach them as nothing but a name, whatever it holds.
TEST_F(Engine, ADatabaseNameIsOnlyEverAName) {
    const std::string dump = engine.Backup();
    ASSERT_FALSE(dump.empty());
    // PostgreSQL's tools read a name containing "=" as a connection string, so this one would lead
    // them to the real test database if it were handed over as it is.
    const std::string lookalike = "dbname=" + db.name();
    BackupEngineRun tricked{folder.file("Other.ini"), folder.file("backup_restore"),
                            testServer().connectionString(lookalike)};
    // The emptied table makes a stray restore visible: had it reached this database, the count
    // would be 1.
    RunSql(db.connectionString(), "DELETE FROM tbuser");

    EXPECT_EQ(tricked.Backup(), "") << "no database has that name yet";
    EXPECT_FALSE(tricked.Restore(dump));
    EXPECT_EQ(QueryValue(db.connectionString(), "SELECT count(*) FROM tbuser"), "0")
        << "the database the name points at is untouched";

    // A database that really has such a name, quotes and backslash included, is served.
    test::DroppedAtEnd made;
    // The space, the apostrophe, the backslash and the "=" each have a meaning in connection
    // strings, so the name works only if it is quoted correctly on the whole way to the tools.
    const std::string odd = lookalike + " it's \\ {odd}";
    // Listed before the database is created, so a test that stops early at an assertion still has
    // it on the list.
    made.databases = {odd};
    // CREATE DATABASE has to be sent from another database, here "postgres", and cannot run inside
    // a transaction block, so it goes alone. The table is made over a second connection.
    RunSql(testServer().connectionString("postgres"),
           "CREATE DATABASE \"" + odd + "\" TEMPLATE template0");
    RunSql(testServer().connectionString(odd), "CREATE TABLE mine (x int); INSERT INTO mine "
                                               "VALUES (7)");
    BackupEngineRun named{folder.file("Odd.ini"), folder.file("backup_restore"),
                          testServer().connectionString(odd)};
    const std::string oddDump = named.Backup();
    ASSERT_FALSE(oddDump.empty());
    RunSql(testServer().connectionString(odd), "DELETE FROM mine");
    ASSERT_TRUE(named.Restore(oddDump));
    EXPECT_EQ(QueryValue(testServer().connectionString(odd), "SELECT x FROM mine"), "7");
}

// The tools see the password only through the password file: a stand-in pg_dump records its
// command line, its environment and that file.
TEST_F(Engine, ThePasswordTravelsOnlyInAPrivateFile) {
    const std::string bin = folder.file("bin");
    std::filesystem::create_directories(bin);
    // The script writes what it was given to four files: its arguments, its environment, and the
    // mode and content of the file that PGPASSFILE names. It ends with 1, so the engine has to
    // treat the dump as failed.
    test::WriteFile(bin + "/pg_dump", "#!/bin/sh\n"
                                      "echo \"$@\" > \"" +
                                          folder.file("args") +
                                          "\"\n"
                                          "env > \"" +
                                          folder.file("env") +
                                          "\"\n"
                                          "stat -c %a \"$PGPASSFILE\" > \"" +
                                          folder.file("mode") +
                                          "\"\n"
                                          "cat \"$PGPASSFILE\" > \"" +
                                          folder.file("pass") +
                                          "\"\n"
                                          "exit 1\n");
    std::filesystem::permissions(bin + "/pg_dump", std::filesystem::perms::owner_all);
    ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);
    EXPECT_EQ(engine.Backup(), "") << "a failed dump gives no file";
    const std::string password = db.login().password;
    EXPECT_EQ(test::ReadFile(folder.file("args")).find(password), std::string::npos);
    EXPECT_EQ(test::ReadFile(folder.file("env")).find(password), std::string::npos);
    // stat prints the mode in octal with a line break after it.
    EXPECT_EQ(test::ReadFile(folder.file("mode")), "600\n");
    // A line of a password file holds host, port, database, user and password, separated by
    // colons. Four stars match any connection, which leaves the password as the last part.
    EXPECT_NE(test::ReadFile(folder.file("pass")).find("*:*:*:*:"), std::string::npos);
    // The script could read the password file while it ran; after the call it must be gone, even
    // though the dump failed.
    EXPECT_TRUE(std::filesystem::is_empty(folder.file("backup_restore")));
}

} // namespace
} // namespace lokmar
