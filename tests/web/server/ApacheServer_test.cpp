// The real web server: Debian's Apache with PHP, started and stopped through the generated
// service script in a program folder whose name holds a quote, blanks and "$(touch canary)".
#include "ProgramDatabaseTest.h"
#include "core/AppSettings.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "db/Schema.h"
#include "support/HttpGet.h"
#include "web/server/LocalWebServer.h"
#include "web/server/ServerFolder.h"
#include "web/server/ServiceLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <spawn.h>
#include <thread>
#include <unistd.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::HttpGet;
using test::ProcessesRunning;
using test::WaitUntil;

// The manager's start in the folder; the script runs as the program runs it, but the test waits
// for each call so that it knows when the server is up.
class WebServer : public test::ProgramDatabaseTest {
protected:
    // The base set-up runs first because db, read below, is inherited from it. What follows points
    // the process-wide paths and settings at this test's own folder.
    void SetUp() override {
        ProgramDatabaseTest::SetUp();
        appPaths() = AppPathsFor(folder.path().string());
        AppSettings& s = appSettings();
        // Must match the default name in ServerFolder::server(): the tests find the server's
        // processes by that path.
        s.apache_process_name = "Vorlane_httpd";
        s.listen_port = std::to_string(port);
        s.services_ini_path = folder.file("services/setting/services.ini");
        fs::create_directories(folder.path() / "Data");
        const auto& server = test::testServer();
        // An empty result means the connection file was written. On failure ASSERT leaves SetUp at
        // once, and GoogleTest then skips the test body.
        ASSERT_EQ(SaveDBConnectToIni(server.host, db.name(), server.superuser, server.password,
                                     server.port, "", "PostgreSQL"),
                  "");
        // The page goes into the web root beside the shipped pages, where the tests request it as
        // /tables.php. copy_file throws if a file of that name is already there.
        fs::copy_file(fs::path(LOKMAR_SOURCE_DIR) / "tests/web/server/tables.php",
                      folder.path() / "services/root/tables.php");
    }
    // Puts the global paths back so that the next test doesn't inherit this folder. The folder
    // member is destroyed only after TearDown, and its destructor ends server processes that are
    // still running.
    void TearDown() override {
        appPaths() = {};
        ProgramDatabaseTest::TearDown();
    }

    // Runs the start with hooks that make it synchronous: the script hook returns once /bin/sh has
    // exited, and the delay hook calls its continuation at once, ignoring the time. A message to
    // the user counts as a test failure.
    void Start(ServiceLookup& lookup) {
        LocalServicesHooks hooks{
            [this](const std::string& program, const std::vector<std::string>& arguments) {
                EXPECT_EQ(program, "/bin/sh");
                // The second argument is the command word, such as START; at() throws if it is
                // missing. The word is recorded so that a test can check which calls were made.
                calls.push_back(arguments.at(1));
                return folder.RunScript(arguments.at(1)) == 0;
            },
            [](int, std::function<void()> then) { then(); },
            [](const std::string&) { return true; },
            [](const std::string& text) { ADD_FAILURE() << "message: " << text; },
            {}};
        StartLocalWebServer(lookup, hooks);
    }

    test::ServerFolder folder;
    // Picked while the fixture is built, so that the settings written in SetUp and the requests in
    // the tests use the same number.
    int port = test::FreeLoopbackPort();
    std::vector<std::string> calls;
};

TEST_F(WebServer, ServesTheWebApplicationOnLoopbackAndNeverItsSettings) {
    // The lookup is given an empty process list, so the start doesn't depend on what else runs on
    // the machine.
    ServiceLookup nothingRuns([] { return std::vector<ProcessEntry>{}; }, "", ::getpid(),
                              ::getuid());
    Start(nothingRuns);
    ASSERT_EQ(calls, std::vector<std::string>{"START"});
    const auto masters = ProcessesRunning(folder.server());
    ASSERT_FALSE(masters.empty()) << "the server did not start; see "
                                  << folder.file("services/apache2/logs/error.log");

    const auto tables = HttpGet(port, "/tables.php");
    EXPECT_EQ(tables.status, 200) << tables.body;
    EXPECT_EQ(test::Lines(tables.body), test::SortedTableNames());
    // Guards the comparison above: two empty lists would also be equal.
    EXPECT_EQ(test::SortedTableNames().size(), 12u);

    EXPECT_EQ(HttpGet(port, "/Models/Model.ini").status, 403);
    EXPECT_EQ(HttpGet(port, "/Models/").status, 403);
    // The upper-case ending checks that the refusal doesn't depend on case. The file is written
    // while the server runs, so a 404 can't stand in for the 403.
    test::WriteFile(folder.path() / "services/root/settings.INI", "secret");
    EXPECT_EQ(HttpGet(port, "/settings.INI").status, 403);
    // An ordinary page still answers, so the 403s above aren't a refusal of the whole site.
    EXPECT_EQ(HttpGet(port, "/index.php").status, 200);

    // Reachable from this machine only.
    EXPECT_EQ(test::ListeningAddresses(port), std::vector<std::string>{"0100007F"});
    // The folder's name holds $(touch canary), so a shell that expanded it would leave a file
    // named canary. It is checked again after STOP, which uses the same paths.
    EXPECT_FALSE(folder.CanaryAnywhere());

    // STOP has to wait for the server's end: the process list is read as soon as the script
    // returns, without polling.
    ASSERT_EQ(folder.RunScript("STOP"), 0);
    EXPECT_TRUE(ProcessesRunning(folder.server()).empty()) << "STOP returned too early";
    EXPECT_EQ(HttpGet(port, "/index.php").status, 0);
    EXPECT_FALSE(fs::exists(folder.file("services/apache2/run/httpd.pid")));
    EXPECT_FALSE(folder.CanaryAnywhere());
}

TEST_F(WebServer, AStartOfARunningServerChangesNothingAndStopOfNoServerSucceeds) {
    // RunServiceScript gives -1 when servicesrun.sh doesn't exist: the shipped tree has none until
    // the first start writes it.
    EXPECT_EQ(folder.RunScript("STOP"), -1) << "no script before the first start";
    ServiceLookup nothingRuns([] { return std::vector<ProcessEntry>{}; }, "", ::getpid(),
                              ::getuid());
    Start(nothingRuns);
    const auto before = ProcessesRunning(folder.server());
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(folder.RunScript("START"), 0);
    // The list is sorted by process id, so an unchanged first entry shows that the second START
    // kept the running server.
    EXPECT_EQ(ProcessesRunning(folder.server()).front(), before.front());
    EXPECT_EQ(folder.RunScript("STOP"), 0);
    // The second STOP finds no server and still reports success; an unknown command word gives 2.
    EXPECT_EQ(folder.RunScript("STOP"), 0);
    EXPECT_EQ(folder.RunScript("BOGUS"), 2);
}

TEST_F(WebServer, StopAndStartHalfASecondApartWithoutWaitingRunInTheirOrder) {
    ServiceLookup nothingRuns([] { return std::vector<ProcessEntry>{}; }, "", ::getpid(),
                              ::getuid());
    Start(nothingRuns);
    const auto before = ProcessesRunning(folder.server());
    ASSERT_FALSE(before.empty());
    std::vector<pid_t> scripts;
    for (const char* command : {"STOP", "START"}) {
        // posix_spawn takes mutable char pointers, hence the local strings, which must live until
        // the call returns.
        std::string sh = "/bin/sh", script = folder.file("services/servicesrun.sh"), word = command;
        char* argv[] = {sh.data(), script.data(), word.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
        scripts.push_back(pid);
        // Gives STOP a head start, so the expected order is defined even though START may begin
        // while STOP is still working.
        std::this_thread::sleep_for(500ms);
    }
    for (const pid_t pid : scripts) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // If START had gone first, it would have found the old server running and changed nothing, and
    // STOP would then have left no process.
    const auto after = ProcessesRunning(folder.server());
    ASSERT_FALSE(after.empty()) << "START ran before STOP";
    // The old id must be gone too, or the server may simply not have been stopped. binary_search
    // relies on the sorted list from ProcessesRunning.
    EXPECT_FALSE(std::binary_search(after.begin(), after.end(), before.front()));
    EXPECT_EQ(HttpGet(port, "/index.php").status, 200);
}

TEST_F(WebServer, WorkersLeftByAKilledMasterAreSweptByTheNextStart) {
    ServiceLookup nothingRuns([] { return std::vector<ProcessEntry>{}; }, "", ::getpid(),
                              ::getuid());
    Start(nothingRuns);
    const auto before = ProcessesRunning(folder.server());
    // At least a master and one worker are needed, or nothing would be left to sweep after the
    // kill.
    ASSERT_GE(before.size(), 2u);
    const pid_t master = std::stoi(test::ReadFile(folder.file("services/apache2/run/httpd.pid")));
    // SIGKILL can't be caught, so the master gets no chance to end its workers or remove its pid
    // file.
    ASSERT_EQ(::kill(master, SIGKILL), 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto now = ProcessesRunning(folder.server());
            return !std::binary_search(now.begin(), now.end(), master);
        },
        20s));
    EXPECT_FALSE(ProcessesRunning(folder.server()).empty()) << "the workers outlive their master";
    ASSERT_EQ(folder.RunScript("START"), 0);
    const auto after = ProcessesRunning(folder.server());
    // Checks the workers' ids as well as the master's. Surviving workers would still hold the
    // inherited listening socket.
    for (const pid_t old : before)
        EXPECT_FALSE(std::binary_search(after.begin(), after.end(), old)) << old;
    EXPECT_EQ(HttpGet(port, "/index.php").status, 200);
}

} // namespace
} // namespace lokmar
