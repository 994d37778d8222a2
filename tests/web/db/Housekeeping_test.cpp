// The worker form's housekeeping against a real PostgreSQL and real files: the connection
// status the web application reads, backup and restore completion, the browser and the restart
// requests.
#include "Catalogue.h"
#include "ProgramTables.h"
#include "TestServer.h"
#include "WebClient.h"
#include "core/Ini.h"
#include "db/PgConnection.h"
#include "db/SchemaAdmin.h"
#include "support/ForeignIniLock.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempFolder.h"
#include "web/Housekeeping.h"
#include "web/RequestTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace lokmar {
namespace {

using test::QueryRows;
using test::RunSql;

struct IdleEngine : BackupEngine {
    int starts = 0;
    bool Running() override { return false; }
    bool Start() override { return ++starts > 0; }
};

struct HousekeepingTest : ::testing::Test {
    test::TestDatabase db;
    test::TempFolder folder;
    LinkWords words;
    AppSettings settings;
    IdleEngine engine;
    BackupHandOver backup{folder.file("Backup/Setting.ini"), engine, {}};
    std::vector<std::string> opened;
    int restarts = 0;
    int port = 7;
    std::vector<std::string> errors;
    Housekeeping housekeeping{
        words, settings,
        HousekeepingParts{
            backup, folder.file("www/cache"), WebWorkerAccount(folder.path().string()),
            folder.file("temp/cache.ini"), folder.file("Restart/Restart.ini"),
            RunJobsHere([this] { return db.connectionString(); }), [this] { return port; },
            // The program hands the answer to its database thread; the test writes it with a
            // connection of its own, which a loaded machine may make slow.
            [this](const std::string& id, const std::string& text) {
                PgConnection(db.connectionString(), test::kTestWaitLimits)
                    .exec(AnswerStatement(id, text));
            },
            [this](const std::string& url) {
                opened.push_back(url);
                return true;
            },
            [this] { ++restarts; },
            [this](const std::string& tag, const std::string& message) {
                errors.push_back(tag + ": " + message);
            }}};

    void SetUp() override {
        ASSERT_EQ(test::MadeProgramTables(db.login()), "");
        for (const char* sub : {"Backup", "temp", "Restart", "Data/backup_restore"}) {
            std::filesystem::create_directories(folder.file(sub));
        }
        words.handle.HandleField[0] = "LMID-1";
        words.link.HandleConnectionFlag = 1;
    }
    std::string status() {
        return QueryRows(db.connectionString(),
                         "SELECT handle_id, com_port, status FROM tbconnection_status");
    }
    std::string ini(const char* section, const char* key) {
        return ReadIniText(section, key, folder.file("Backup/Setting.ini"));
    }
};

TEST_F(HousekeepingTest, ConnectionStatusFollowsPollingConnectedAndLoss) {
    words.link.UpdateHandleConnectedFlag = kStateFullReadRunning;
    housekeeping.CheckUpdateStatus();
    EXPECT_EQ(status(), "LMID-1|7|polling\n");
    port = 8; // the port follows only with a change of status
    words.link.UpdateHandleConnectedFlag = kStateIdle;
    housekeeping.CheckUpdateStatus();
    EXPECT_EQ(status(), "LMID-1|8|connected\n");
    words.link.HandleConnectionFlag = 0;
    housekeeping.CheckUpdateStatus();
    EXPECT_EQ(status(), "LMID-1|8|connected\n") << "an ID held without answers changes nothing";
    words.handle.HandleField[0].clear();
    housekeeping.CheckUpdateStatus();
    EXPECT_EQ(status(), "");
    EXPECT_TRUE(errors.empty());
}

TEST_F(HousekeepingTest, AStrayRowIsReplacedByTheHandlesRow) {
    RunSql(db.connectionString(), "INSERT INTO tbconnection_status VALUES ('LMID-OLD', '3', "
                                  "'connected')");
    housekeeping.CheckUpdateStatus();
    EXPECT_EQ(status(), "LMID-1|7|connected\n");
}

TEST_F(HousekeepingTest, OpensTheWebManagerOnceWhenAsked) {
    settings.listen_port = "8181";
    WriteIniValue("UI", "OpenBrowserNow", "1", folder.file("temp/cache.ini"));
    EXPECT_TRUE(housekeeping.Timer4_Timer(false));
    EXPECT_TRUE(housekeeping.Timer4_Timer(false));
    EXPECT_EQ(opened,
              std::vector<std::string>{"http://127.0.0.1:8181/index.php?Menu=Login&action=Logout"});
    EXPECT_EQ(ReadIniText("UI", "OpenBrowserNow", folder.file("temp/cache.ini")), "0");

    settings.optLiteModeNoDB = 1; // the utility identity leaves the key alone
    WriteIniValue("UI", "OpenBrowserNow", "1", folder.file("temp/cache.ini"));
    housekeeping.Timer4_Timer(false);
    EXPECT_EQ(ReadIniText("UI", "OpenBrowserNow", folder.file("temp/cache.ini")), "1");
    EXPECT_EQ(opened.size(), 1u);
}

// cache.ini that cannot be written: its "1" opens the web manager once and the failed reset is
// logged once, not at every tick; once writable again the key is reset without a second opening.
TEST_F(HousekeepingTest, AnOpenBrowserNowThatCannotBeResetOpensTheBrowserOnce) {
    const std::string cacheIni = folder.file("temp/cache.ini");
    WriteIniValue("UI", "OpenBrowserNow", "1", cacheIni);
    {
        test::ReadOnlyFolder readOnly(folder.path() / "temp");
        if (!readOnly.Usable())
            GTEST_SKIP() << "no way to make a folder read-only here";
        for (int tick = 0; tick < 4; ++tick) {
            EXPECT_TRUE(housekeeping.Timer4_Timer(false));
        }
        EXPECT_EQ(ReadIniText("UI", "OpenBrowserNow", cacheIni), "1");
    }
    EXPECT_EQ(opened.size(), 1u);
    const auto resetFailures = std::count_if(errors.begin(), errors.end(), [](const auto& line) {
        return line.find("OpenBrowserNow") != std::string::npos;
    });
    EXPECT_EQ(resetFailures, 1) << ::testing::PrintToString(errors);

    housekeeping.Timer4_Timer(false);
    EXPECT_EQ(ReadIniText("UI", "OpenBrowserNow", cacheIni), "0");
    EXPECT_EQ(opened.size(), 1u) << "the same ask is not served twice";
    WriteIniValue("UI", "OpenBrowserNow", "1", cacheIni); // a later ask is served again
    housekeeping.Timer4_Timer(false);
    EXPECT_EQ(opened.size(), 2u);
}

// The engine holds Setting.ini's lock while its backup is completed. The window's thread goes on
// with its ticks (a link tick every 10 ms, the housekeeping at every tenth) for as long as the
// lock is held: nothing is written past the lock, the close stays due and is written at the
// first housekeeping tick after the engine lets go. A tick that waited for the lock would make
// the holder give up by itself first.
TEST_F(HousekeepingTest, AHeldHandOverLockHoldsUpNoTick) {
    const std::string settingIni = folder.file("Backup/Setting.ini");
    const std::string dump = folder.file("Data/backup_restore/backup_2.dump");
    test::WriteFile(dump, "PGDMP");
    WriteIniValue("InstantBackup", "Stage", "0", settingIni);
    WriteIniValue("InstantBackup", "File", dump, settingIni);
    WriteIniValue("General", "Close", "0", settingIni);
    words.jobs.Proc_setBackupFlag = 1;
    words.jobs.Proc_setBackupRequest = {"backup-held", "x"};

    // The holder's own time is longer than a loaded machine needs for the ticks, and shorter
    // than two of the program's 30 s waits for the lock, which a waiting tick would make.
    test::ForeignIniLock engineHolds(settingIni, std::chrono::seconds(60));
    constexpr int kLinkTicksWhileHeld = 100;
    int housekeepingTicks = 0;
    for (int linkTick = 0; linkTick < kLinkTicksWhileHeld; ++linkTick) {
        if (linkTick % 10 == 0) {
            EXPECT_TRUE(housekeeping.Timer4_Timer(false));
            ++housekeepingTicks;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(backup.Ask(BackupHandOver::kRestore, dump)) << "no request past the lock either";
    ASSERT_TRUE(engineHolds.Release())
        << "the holder's own time ran out: a tick waited for the lock";
    EXPECT_EQ(housekeepingTicks, kLinkTicksWhileHeld / 10);
    EXPECT_EQ(words.jobs.Proc_setBackupFlag, 0) << "the backup was answered meanwhile";
    EXPECT_EQ(ini("General", "Close"), "0");
    EXPECT_EQ(ini("InstantRestore", "Stage"), "");
    EXPECT_TRUE(backup.closeDue());

    housekeeping.Timer4_Timer(false);
    EXPECT_EQ(ini("General", "Close"), "1");
    EXPECT_FALSE(backup.closeDue());
    EXPECT_TRUE(backup.Ask(BackupHandOver::kRestore, dump));
    EXPECT_EQ(ini("InstantRestore", "Stage"), "1");
}

TEST_F(HousekeepingTest, RestartFlagShutsDownForARestartInBothIdentities) {
    EXPECT_TRUE(housekeeping.Timer4_Timer(false));
    WriteIniValue("Restart", "RestartFlag", "1", folder.file("Restart/Restart.ini"));
    settings.optLiteModeNoDB = 1;
    EXPECT_FALSE(housekeeping.Timer4_Timer(false)) << "the timer stops: the program shuts down";
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(ReadIniText("Restart", "RestartFlag", folder.file("Restart/Restart.ini")), "1")
        << "the key is not reset here";
    EXPECT_FALSE(housekeeping.Timer4_Timer(true));
}

TEST_F(HousekeepingTest, AFinishedBackupGoesToTheCacheFolderAndIsAnswered) {
    test::WebClient client(db.connectionString());
    const std::string id = client.Send("setBackup,x,");
    const std::string dump = folder.file("Data/backup_restore/backup_1.dump");
    test::WriteFile(dump, "PGDMP new");
    std::filesystem::create_directories(folder.file("www/cache"));
    test::WriteFile(folder.file("www/cache/backup_1.dump"), "old");
    words.jobs.Proc_setBackupFlag = 1;
    words.jobs.Proc_setBackupRequest = {id, "x"};
    WriteIniValue("InstantBackup", "Stage", "1", folder.file("Backup/Setting.ini"));
    housekeeping.Timer4_Timer(false);
    EXPECT_EQ(words.jobs.Proc_setBackupFlag, 1) << "the engine is still at work";
    EXPECT_EQ(engine.starts, 1) << "no engine runs on an asked backup: one is started";

    WriteIniValue("InstantBackup", "Stage", "0", folder.file("Backup/Setting.ini"));
    WriteIniValue("InstantBackup", "File", dump, folder.file("Backup/Setting.ini"));
    housekeeping.Timer4_Timer(false);
    EXPECT_EQ(words.jobs.Proc_setBackupFlag, 0);
    EXPECT_EQ(client.Find(id)->response, "setBackup_success,backup_1.dump");
    EXPECT_EQ(test::ReadFile(folder.file("www/cache/backup_1.dump")), "PGDMP new");
    // Only the web server's workers may read it: theirs when the program runs as root.
    struct stat cached {};
    ASSERT_EQ(::stat(folder.file("www/cache/backup_1.dump").c_str(), &cached), 0);
    const auto reader = WebWorkerAccount(folder.path().string());
    EXPECT_EQ(reader.has_value(), ::geteuid() == 0);
    EXPECT_EQ(cached.st_uid, reader ? reader->uid : ::geteuid());
    EXPECT_EQ(cached.st_gid, reader ? reader->gid : ::getegid());
    if (reader) {
        EXPECT_EQ(cached.st_mode & 0777, 0600u);
    }
    // The folder lists every dump's name: the workers reach a file by its name only.
    ASSERT_EQ(::stat(folder.file("www/cache").c_str(), &cached), 0);
    EXPECT_EQ(cached.st_mode & 0777, reader ? 0710u : 0700u);
    EXPECT_EQ(cached.st_gid, reader ? reader->gid : ::getegid());
    EXPECT_FALSE(std::filesystem::exists(dump));
    EXPECT_EQ(ini("General", "Close"), "1");
}

TEST_F(HousekeepingTest, FailedBackupsAndRestoresAreAnsweredFailNeverLeftPending) {
    test::WebClient client(db.connectionString());
    struct Case {
        const char* request;
        const char* section;
        std::string file;
        const char* answer;
    };
    // A cache folder that cannot be made: its parent is a file.
    test::WriteFile(folder.file("www"), "not a folder");
    const std::string dump = folder.file("Data/backup_restore/backup_2.dump");
    test::WriteFile(dump, "PGDMP");
    const Case cases[] = {
        {"setBackup,x,", "InstantBackup", "", "setBackup_fail,"},
        {"setBackup,x,", "InstantBackup", folder.file("missing.dump"), "setBackup_fail,"},
        {"setBackup,x,", "InstantBackup", dump, "setBackup_fail,"},
        {"setRestore,x,", "InstantRestore", folder.file("left.dump"), "setRestore_fail"},
        {"setRestore,x,", "InstantRestore", "", "setRestore_success"},
    };
    for (const Case& c : cases) {
        const std::string id = client.Send(c.request);
        const bool isBackup = std::string(c.section) == "InstantBackup";
        (isBackup ? words.jobs.Proc_setBackupFlag : words.jobs.Proc_setRestoreFlag) = 1;
        (isBackup ? words.jobs.Proc_setBackupRequest : words.jobs.Proc_setRestoreRequest) = {id,
                                                                                             "x"};
        WriteIniValue(c.section, "Stage", "0", folder.file("Backup/Setting.ini"));
        WriteIniValue(c.section, "File", c.file, folder.file("Backup/Setting.ini"));
        WriteIniValue("General", "Close", "0", folder.file("Backup/Setting.ini"));
        housekeeping.Timer4_Timer(false);
        EXPECT_EQ(client.Find(id)->response, c.answer) << c.request << c.file;
        EXPECT_EQ(ini("General", "Close"), "1") << c.request << c.file;
    }
    EXPECT_EQ(words.jobs.Proc_setBackupFlag, 0);
    EXPECT_EQ(words.jobs.Proc_setRestoreFlag, 0);
    EXPECT_EQ(test::ReadFile(dump), "PGDMP") << "the dump stays where the engine wrote it";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("DoSetBackupStageRefreshError: ", 0), 0u) << errors[0];
}

} // namespace
} // namespace lokmar
