// The worker form's housekeeping end to end: the real program in the manager identity with its
// real backup engine, the simulated handle, a real PostgreSQL, a browser stand-in, and the test
// client that plays the web application.
#include "Catalogue.h"
#include "ManagerFolder.h"
#include "ProgramTables.h"
#include "WebClient.h"
#include "db/SchemaAdmin.h"
#include "web/BackupEngineRun.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lokmar {
namespace {

using namespace road;

TEST(Housekeeping, BrowserStatusBackupAndRestore) {
    test::TestDatabase db;
    ASSERT_EQ(test::MadeProgramTables(db.login()), "");
    const std::string connection = db.connectionString();
    test::RunSql(connection, "INSERT INTO tbuser (card_id, first_name) VALUES ('00000001', 'Ann')");
    RoadFolder folder(
        std::map<std::string, std::string>{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}});
    writeDbConnect(folder, db);
    fs::create_directories(folder.file("Backup"));
    fs::create_directories(folder.file("temp"));
    for (const char* file : {"LokmarManager_BackupEngine", "Setting.ini"}) {
        fs::copy_file(fs::path(LOKMAR_PROGRAM_DIR) / "Backup" / file,
                      fs::path(folder.file("Backup")) / file);
    }
    // The browser: a stand-in xdg-open that notes each address it is given.
    const std::string bin = folder.file("bin");
    fs::create_directories(bin);
    const std::string opened = folder.file("opened.txt");
    test::WriteFile(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" >> \"" + opened + "\"\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin + ":" + std::getenv("PATH")).c_str(), 1);

    sim::SimulatedHandle handle(folder.dosdevices(), 7, configuredHandle());
    handle.start();
    folder.start();
    test::WebClient client(connection);

    const auto status = [&] {
        return test::QueryRows(connection,
                               "SELECT handle_id, com_port, status FROM tbconnection_status");
    };
    EXPECT_TRUE(waitFor([&] { return status() == kHandleId + "|7|connected\n"; }, 90s)) << status();

    // A second start asks for the web manager: opened once more than the start's own opening,
    // the key back at 0.
    const std::string loginAddress = "http://127.0.0.1:" + std::to_string(folder.listenPort()) +
                                     "/index.php?Menu=Login&action=Logout\n";
    const std::string openedAtStart = test::ReadFile(opened);
    WriteIniValue("UI", "OpenBrowserNow", "1", folder.file("temp/cache.ini"));
    // The housekeeping tick comes every ten seconds, later on a loaded machine, and the browser
    // is a process to start.
    EXPECT_TRUE(waitFor(
        [&] { return ReadIniText("UI", "OpenBrowserNow", folder.file("temp/cache.ini")) == "0"; },
        60s));
    ASSERT_TRUE(waitFor([&] { return test::ReadFile(opened) != openedAtStart; }, 60s));
    std::this_thread::sleep_for(11s); // the next housekeeping tick opens nothing more
    EXPECT_EQ(test::ReadFile(opened), openedAtStart + loginAddress);

    // Backup through the real engine: the dump ends up in the web application's cache folder.
    // A tool run may take the engine's whole time limit on a loaded machine, and the answer
    // goes in through the window's way to the database, which after a failed call (one may
    // fail while the restore holds the tables) waits up to its longest back-off.
    const auto toolAnswer = BackupEngineRun::kDefaultToolTimeLimit + 60s;
    const std::string backup = client.Ask("setBackup,nightly,", toolAnswer);
    ASSERT_EQ(backup.rfind("setBackup_success,backup_", 0), 0u) << backup;
    const std::string name = backup.substr(std::string("setBackup_success,").size());
    EXPECT_TRUE(fs::is_regular_file(folder.file("services/root/cache/" + name)));

    // Restore it over a changed database; a file outside the allowed folders is refused.
    test::RunSql(connection, "UPDATE tbuser SET first_name = 'Changed'");
    test::WriteFile(folder.file("elsewhere.dump"), "PGDMP");
    EXPECT_EQ(client.Ask("setRestore," + folder.file("elsewhere.dump") + ","), "setRestore_fail");
    EXPECT_EQ(client.Ask("setRestore," + name + ",", toolAnswer), "setRestore_success")
        << folder.errorLog()
        << test::QueryRows(connection, "SELECT pid, state, wait_event_type, wait_event, "
                                       "backend_type, left(query, 120) FROM pg_stat_activity");
    EXPECT_EQ(test::QueryValue(connection, "SELECT first_name FROM tbuser"), "Ann");

    // The handle lost: the status row goes.
    handle.updateFaults([](sim::Faults& f) { f.silent = true; });
    EXPECT_TRUE(waitFor([&] { return status().empty(); }, 60s)) << status();

    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

} // namespace
} // namespace lokmar
