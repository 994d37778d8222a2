// The manager identity with the real program and the real web server, in a program folder whose
// name holds a quote, blanks and "$(touch canary)": the server comes up on loopback and serves
// the database through the web application's settings, a later start leaves a healthy server
// alone but restarts one stopped or killed behind the program's back, and closing the program
// stops the server.
#include "Catalogue.h"
#include "ManagerFolder.h"
#include "Robot.h"
#include "TestServer.h"
#include "WebClient.h"
#include "db/Schema.h"
#include "support/HttpGet.h"
#include "support/OtherAccount.h"
#include "web/BackupEngineRun.h"
#include "web/server/ServerFolder.h"
#include "web/server/WebWorkerAccount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using road::RoadFolder;
using test::HttpGet;

class ManagerWebServer : public ::testing::Test {
protected:
    void SetUp() override {
        test::OpenToWorkers(folder.path());
        // No serial port at all: the manager runs without a handle on the bus.
        fs::create_symlink(folder.dosdevices() / "unplugged", folder.dosdevices() / "com7");
        road::CopyWebServerTemplates(folder);
        fs::copy_file(fs::path(LOKMAR_SOURCE_DIR) / "tests/web/server/tables.php",
                      folder.path() / "services/root/tables.php");
        WriteIniValue("apache", "listen_port", std::to_string(port), folder.file("Setting.ini"));
        ASSERT_EQ(road::CreateTablesAndSaveDbConnect(folder, db), "");
        road::InstallBrowserStandIn(browser);
    }
    void TearDown() override {
        folder.stop();
        test::RunServiceScript(folder.path(), "STOP");
        EXPECT_TRUE(test::ProcessesRunning(server).empty());
        EXPECT_FALSE(test::CanaryBelow(folder.path().parent_path()));
    }

    // Starts the program and waits until its main window has loaded, services and all.
    // environment: further "NAME=value" entries for the program.
    void Start(std::vector<std::string> environment = {}) {
        const std::string restart = folder.file("Restart/Restart.ini");
        WriteIniValue("Restart", "StartOK", "0", restart);
        environment.push_back("PATH=" + browser.parent_path().string() + ":" + std::getenv("PATH"));
        folder.start(environment);
        ASSERT_TRUE(
            road::waitFor([&] { return ReadIniValue("Restart", "StartOK", restart) == "1"; }, 90s))
            << folder.standardError();
    }
    // Ends the program without its close, as a crash or SIGKILL does: the server stays.
    void EndWithoutClose() {
        folder.signal(SIGKILL);
        ASSERT_EQ(folder.waitExit(60s), std::optional<int>(128 + SIGKILL));
    }
    // After a close: the script's STOP ran once, no process of the server is left and nothing
    // listens on its port; the starter the close handed over to has ended by itself.
    void ExpectServerStoppedAndStarterDone() {
        // The script runs detached from the program; it returns once no server process is left.
        ASSERT_TRUE(road::waitFor([&] { return ScriptLogCount("STOP:") == 1; }, 60s))
            << test::ReadFile(folder.file("services/apache2/logs/servicesrun.log"));
        EXPECT_EQ(ScriptLogCount("STOP: Vorlane httpd service stopped"), 1u);
        EXPECT_EQ(ScriptLogCount("START:"), 1u);
        EXPECT_TRUE(test::ProcessesRunning(server).empty());
        EXPECT_TRUE(test::ListeningAddresses(port).empty());
        EXPECT_EQ(ServedStatus("/index.php"), 0) << "nothing answers on the port";
        EXPECT_TRUE(road::waitFor(
            [&] { return test::ProcessesRunning(folder.file("Restart/Lokmar_Starter")).empty(); },
            60s));
        const std::string restart = folder.file("Restart/Restart.ini");
        EXPECT_EQ(ReadIniValue("Restart", "Stage", restart), "2");
        EXPECT_FALSE(ReadIniText("StartQVX", "2", restart).empty()) << "the starter ran and closed";
    }
    int ServedStatus(const std::string& path) { return HttpGet(port, path).status; }
    bool Serving() {
        return road::waitFor([&] { return ServedStatus("/index.php") == 200; }, 60s);
    }
    pid_t Master() {
        return std::atoi(test::ReadFile(folder.file("services/apache2/run/httpd.pid")).c_str());
    }
    std::size_t ScriptLogCount(const std::string& text) {
        const std::string log =
            test::ReadFile(folder.file("services/apache2/logs/servicesrun.log"));
        std::size_t count = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    test::TestDatabase db;
    int port = test::FreeLoopbackPort();
    RoadFolder folder{{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}},
                      test::kAwkwardFolderName};
    fs::path browser = folder.path().parent_path() / "bin/xdg-open";
    std::string server = folder.file("services/apache2/bin/Vorlane_httpd");
};

TEST_F(ManagerWebServer, StartsTheServerOnLoopbackAndAnotherStartLeavesItRunning) {
    Start();
    ASSERT_TRUE(Serving()) << test::ReadFile(folder.file("services/apache2/logs/error.log"));

    const auto reply = HttpGet(port, "/tables.php");
    EXPECT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(test::Lines(reply.body), test::SortedTableNames());
    EXPECT_EQ(ServedStatus("/Models/Model.ini"), 403);
    EXPECT_EQ(test::ListeningAddresses(port), std::vector<std::string>{"0100007F"});
    struct stat model {};
    ASSERT_EQ(::stat(folder.file("services/root/Models/Model.ini").c_str(), &model), 0);
    EXPECT_EQ(model.st_mode & 0777, 0600u);
    // The browser follows once the program has seen its own server answer on the port.
    const std::string opened = browser.string() + ".opened";
    EXPECT_TRUE(road::waitFor([&] { return !test::ReadFile(opened).empty(); }, 60s));
    EXPECT_EQ(test::ReadFile(opened),
              "http://127.0.0.1:" + std::to_string(port) + "/index.php?Menu=Login&action=Logout\n");

    // A program that ends without its close (killed outright) leaves the server running; the
    // next start finds it healthy and starts nothing.
    const pid_t master = Master();
    ASSERT_GT(master, 0);
    EndWithoutClose();
    EXPECT_EQ(ServedStatus("/index.php"), 200);
    Start();
    std::this_thread::sleep_for(2s); // a script started by mistake has had time to act
    EXPECT_EQ(ScriptLogCount("START:"), 1u);
    EXPECT_EQ(ScriptLogCount("STOP:"), 0u);
    EXPECT_EQ(Master(), master);
    EXPECT_TRUE(
        road::waitFor([&] { return test::Lines(test::ReadFile(opened)).size() == 2u; }, 60s));
}

TEST_F(ManagerWebServer, AServerStoppedOrKilledBehindTheProgramsBackIsRestarted) {
    Start();
    ASSERT_TRUE(Serving());
    EndWithoutClose();

    const pid_t stopped = Master();
    ASSERT_EQ(::kill(stopped, SIGSTOP), 0);
    Start();
    ASSERT_TRUE(road::waitFor([&] { return ScriptLogCount("START:") == 2; }, 60s));
    EXPECT_EQ(ScriptLogCount("STOP: Vorlane httpd service stopped"), 1u);
    const std::string log = test::ReadFile(folder.file("services/apache2/logs/servicesrun.log"));
    EXPECT_LT(log.find("STOP:"), log.rfind("START:")) << log;
    ASSERT_TRUE(Serving());
    EXPECT_NE(Master(), stopped);
    EndWithoutClose();

    // A master killed outright leaves its workers holding the port.
    const auto before = test::ProcessesRunning(server);
    ASSERT_EQ(::kill(Master(), SIGKILL), 0);
    Start();
    ASSERT_TRUE(road::waitFor([&] { return ScriptLogCount("START:") == 3; }, 60s));
    ASSERT_TRUE(Serving());
    const auto after = test::ProcessesRunning(server);
    for (const pid_t old : before)
        EXPECT_FALSE(std::binary_search(after.begin(), after.end(), old)) << old;
}

// Another local account reads neither the server's logs (access.log names every backup fetched,
// whose random name is all that guards it) nor an event report in the cache (its name can be
// guessed), not even logs an older version left open to all; the web application still fetches
// the report through the server.
TEST_F(ManagerWebServer, TheLogsAndAReportAreKeptFromOtherAccounts) {
    const fs::path logs = folder.path() / "services/apache2/logs";
    fs::create_directories(logs);
    test::WriteFile(logs / "access.log", "127.0.0.1 - - \"GET /cache/backup_1_x.dump\" 200 9\n");
    fs::permissions(logs, fs::perms(0755));
    fs::permissions(logs / "access.log", fs::perms(0644));
    test::RunSql(db.connectionString(),
                 "INSERT INTO tbevent (event_id, event_time, event_type, description) "
                 "VALUES ('e1', '2026/12/18 05:00:00', 'Handle', 'door open')");
    Start();
    ASSERT_TRUE(Serving()) << test::ReadFile((logs / "error.log").string());

    test::WebClient client(db.connectionString());
    ASSERT_EQ(client.Ask("setReport,handle,,2026,12", 60s), "setReport_success,Handle_202612.csv");
    const auto fetched = HttpGet(port, "/cache/Handle_202612.csv");
    EXPECT_EQ(fetched.status, 200);
    EXPECT_NE(fetched.body.find("door open"), std::string::npos) << fetched.body;
    ASSERT_TRUE(road::waitFor(
        [&] {
            return test::ReadFile((logs / "access.log").string()).find("Handle_202612.csv") !=
                   std::string::npos;
        },
        30s));

    const std::vector<fs::path> kept{logs / "access.log", logs / "error.log",
                                     logs / "servicesrun.log",
                                     folder.path() / "services/root/cache/Handle_202612.csv"};
    struct stat status {};
    ASSERT_EQ(::stat(logs.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 077, 0u) << "the logs folder";
    for (const fs::path& file : kept) {
        ASSERT_EQ(::stat(file.c_str(), &status), 0) << file;
        EXPECT_EQ(status.st_mode & 077, 0u) << file;
    }
    const auto workers = WebWorkerAccount(folder.path().string());
    const auto other =
        test::AnotherLocalAccount(workers ? std::optional<uid_t>(workers->uid) : std::nullopt);
    if (!other)
        GTEST_SKIP() << "reading as another account needs root";
    for (const fs::path& file : kept)
        EXPECT_EQ(test::ReadableAs(*other, file.string()), std::optional<bool>(false)) << file;
    // The check can tell: the same account reads a file of the folder that is open to all.
    EXPECT_EQ(test::ReadableAs(*other, folder.file("services/setting/httpd.conf")),
              std::optional<bool>(true));
}

// A backup's name is all that keeps its dump from whoever can reach the server on loopback, and
// the I/O log names every card of the handle: with every log of the program on and a handle on
// the bus, an account other than the program's and the web server's workers' cannot list the
// cache folder, read the program's logs, or find the dump's name or the administrator card in
// any file below the program folder; the web application still fetches the dump and both
// reports of one month through the server.
TEST_F(ManagerWebServer, NoOtherAccountFindsABackupsNameOrReadsTheLogs) {
    const fs::path backup = folder.path() / "Backup";
    fs::create_directories(backup);
    for (const char* file : {"LokmarManager_BackupEngine", "Setting.ini"})
        fs::copy_file(fs::path(LOKMAR_PROGRAM_DIR) / "Backup" / file, backup / file);
    for (const char* log : {"optEnableLog_RS485IO", "optEnableLog_Process",
                            "optEnableLog_Request_Response", "optEnableLog_DatabaseEvent"})
        WriteIniValue("DEBUG", log, "1", folder.file("Setting.ini"));
    test::RunSql(db.connectionString(),
                 "INSERT INTO tbevent (event_id, event_time, event_type, description) VALUES "
                 "('e1', '2026/12/18 05:00:00', 'Handle', 'door open'), "
                 "('e2', '2026/12/18 06:00:00', 'Card Holder', 'card 00000001')");
    // What the program says on standard error goes to the terminal of whoever started it.
    const fs::path terminal = folder.path().parent_path() / "terminal";
    fs::create_directories(terminal);
    folder.setOutputFolder(terminal);
    // The settings as shipped, and the connection settings as another user's editor left them.
    const std::vector<std::string> passwords{folder.file("Setting.ini"),
                                             folder.file("Data/DBConnect.ini")};
    for (const std::string& file : passwords)
        fs::permissions(file, fs::perms(0644));
    sim::SimulatedHandle handle(folder.dosdevices(), 7, road::configuredHandle());
    handle.start();
    Start();
    ASSERT_TRUE(Serving()) << test::ReadFile(folder.file("services/apache2/logs/error.log"));
    // The administrator card as the I/O log notes the bytes it received.
    std::string adminCard;
    for (const char c : std::string("0BADCAFE")) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "<%02X>", static_cast<unsigned char>(c));
        adminCard += byte;
    }
    const auto holdingAsRoot = [&](const std::string& text) {
        return test::FilesHoldingAs({0, 0}, folder.path().string(), text)
            .value_or(std::vector<std::string>{});
    };
    ASSERT_TRUE(road::waitFor([&] { return !holdingAsRoot(adminCard).empty(); }, 90s))
        << "the I/O log holds the handle's cards";
    const auto narrowedTold = [&] {
        const std::string said = folder.standardError();
        std::size_t count = 0;
        for (auto at = said.find("Kept from other accounts"); at != std::string::npos;
             at = said.find("Kept from other accounts", at + 1))
            ++count;
        return count;
    };
    EXPECT_EQ(narrowedTold(), 1u) << folder.standardError();
    for (const std::string& file : passwords) {
        EXPECT_NE(folder.standardError().find(file), std::string::npos) << file;
        EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600)) << file;
    }

    test::WebClient client(db.connectionString());
    const std::string answer =
        client.Ask("setBackup,nightly,", BackupEngineRun::kDefaultToolTimeLimit + 60s);
    ASSERT_EQ(answer.rfind("setBackup_success,backup_", 0), 0u) << answer << folder.errorLog();
    const std::string dump = answer.substr(std::string("setBackup_success,").size());
    ASSERT_EQ(client.Ask("setReport,handle,,2026,12", 60s), "setReport_success,Handle_202612.csv");
    ASSERT_EQ(client.Ask("setReport,cardholder,,2026,12", 60s),
              "setReport_success,Card Holder_202612.csv");

    const auto fetchedDump = HttpGet(port, "/cache/" + dump);
    EXPECT_EQ(fetchedDump.status, 200);
    EXPECT_EQ(fetchedDump.body.rfind("PGDMP", 0), 0u);
    const auto fetchedReport = HttpGet(port, "/cache/Card%20Holder_202612.csv");
    EXPECT_EQ(fetchedReport.status, 200);
    EXPECT_NE(fetchedReport.body.find("card 00000001"), std::string::npos) << fetchedReport.body;
    EXPECT_EQ(HttpGet(port, "/cache/Handle_202612.csv").status, 200);

    const auto other = test::UnusedLocalAccount();
    if (!other)
        GTEST_SKIP() << "acting as another account needs root";
    EXPECT_EQ(test::ListableAs(*other, folder.file("services/root/cache")),
              std::optional<bool>(false));
    std::vector<fs::path> logs;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        if (entry.path().extension() == ".ini" &&
            entry.path().filename().string().find("_Debug") != std::string::npos)
            logs.push_back(entry.path());
    }
    EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const fs::path& log) {
        return log.filename().string().ends_with("_Debug_IO.ini");
    })) << "the I/O log";
    for (const fs::path& log : logs)
        EXPECT_EQ(test::ReadableAs(*other, log.string()), std::optional<bool>(false)) << log;
    // The files that hold them, as root finds them, are there for the account to look for.
    for (const std::string& secret : {dump, adminCard}) {
        const std::vector<std::string> holding = holdingAsRoot(secret);
        std::string found;
        for (const std::string& file : holding)
            found += file + "\n";
        EXPECT_FALSE(holding.empty()) << secret;
        EXPECT_EQ(test::FilesHoldingAs(*other, folder.path().string(), secret),
                  std::optional<std::vector<std::string>>(std::vector<std::string>{}))
            << secret << " is held by:\n"
            << found;
    }
    const std::vector<std::string> handOver = holdingAsRoot(dump);
    EXPECT_NE(std::find(handOver.begin(), handOver.end(), folder.file("Backup/Setting.ini")),
              handOver.end());
    // The check can tell: the same account finds a name in a file of the folder open to all.
    const auto open = test::FilesHoldingAs(*other, folder.path().string(), "DocumentRoot");
    ASSERT_TRUE(open);
    EXPECT_NE(std::find(open->begin(), open->end(), folder.file("services/setting/httpd.conf")),
              open->end());
    for (const std::string& file : passwords)
        EXPECT_EQ(test::ReadableAs(*other, file), std::optional<bool>(false)) << file;

    // The next start finds nothing to narrow and says nothing more.
    EndWithoutClose();
    Start();
    EXPECT_EQ(narrowedTold(), 1u) << folder.standardError();
}

// The user closes the program (the close button, then Yes): its shutdown runs the service
// script's STOP, and once the program and the starter have ended nothing of the server is left.
TEST_F(ManagerWebServer, ClosingTheProgramStopsTheServer) {
    road::InstallStarter(folder, {{"StartDelay", "1"}});
    // The manager's window lives in the notification area; the debug view shows it at the start.
    WriteIniValue("DEBUG", "optEnableDEBUG_view", "1", folder.file("Setting.ini"));
    const std::string go = folder.file("go");
    Start(road::RobotEnvironment(folder, "waitfile:" + go + "|press:cmdClose|answer:YES"));
    ASSERT_TRUE(Serving()) << test::ReadFile(folder.file("services/apache2/logs/error.log"));
    ASSERT_FALSE(test::ProcessesRunning(server).empty());
    // The server may answer before the script has logged its start.
    ASSERT_TRUE(road::waitFor([&] { return ScriptLogCount("START:") == 1; }, 60s));
    ASSERT_EQ(ScriptLogCount("STOP:"), 0u);

    std::ofstream{go};
    ASSERT_EQ(folder.waitExit(60s), std::optional<int>(0))
        << test::ReadFile(folder.file("robot.log")) << folder.standardError();
    EXPECT_EQ(test::ReadFile(folder.file("robot.log")),
              "waitfile:" + go + "\npress:cmdClose\nanswer:YES\n");
    ExpectServerStoppedAndStarterDone();
}

// A termination request (a logout, kill, a service manager) ends the manager as its close does,
// without the question: the server is stopped and the starter takes over.
TEST_F(ManagerWebServer, ATerminationRequestStopsTheServerAsTheCloseDoes) {
    road::InstallStarter(folder, {{"StartDelay", "1"}});
    Start();
    ASSERT_TRUE(Serving()) << test::ReadFile(folder.file("services/apache2/logs/error.log"));
    ASSERT_FALSE(test::ProcessesRunning(server).empty());
    ASSERT_TRUE(road::waitFor([&] { return ScriptLogCount("START:") == 1; }, 60s));

    folder.signal(SIGTERM);
    ASSERT_EQ(folder.waitExit(60s), std::optional<int>(0)) << folder.standardError();
    ExpectServerStoppedAndStarterDone();
}

} // namespace
} // namespace lokmar
