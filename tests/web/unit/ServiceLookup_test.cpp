// The service lookup over a list of processes, and what the start does with its answer.
#include "ProcessEntries.h"
#include "core/Ini.h"
#include "platform/ProcessList.h"
#include "support/FakeProc.h"
#include "support/TempFolder.h"
#include "web/server/ServiceDecision.h"
#include "web/server/ServiceLookup.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

// Made-up user and process ids, so the results do not depend on who runs the tests.
constexpr std::uint32_t kUs = 1000;
constexpr std::int32_t kOwnPid = 4242;
const std::string kFolder = "/opt/lokmar/";
// Built from kFolder, which therefore has to be defined above it.
const std::string kServer = kFolder + "services/apache2/bin/Vorlane_httpd";

// A sleeping process of our own user unless told otherwise, so a test spells out only what matters
// to it.
ProcessEntry Process(std::int32_t pid, std::int32_t parent, std::string argv0,
                     std::vector<std::string> arguments = {}, std::uint32_t uid = kUs,
                     char state = 'S') {
    return test::RunningProcess(pid, parent, uid, state, std::move(argv0), std::move(arguments));
}

struct Lookup : ::testing::Test {
    std::vector<ProcessEntry> processes;
    ServiceLookup lookup{[this] { return processes; }, kFolder, kOwnPid, kUs};
};

TEST_F(Lookup, FindsTheMasterNotItsChildNorAnEditorNorAnotherUsersServer) {
    // Only pid 100 qualifies: 90 belongs to user 33, 95 is a child of 100, 120 and 121 carry the
    // server's path in their arguments only, and kOwnPid is the searching process itself.
    processes = {
        Process(2, 0, ""), // a kernel thread
        Process(90, 1, kServer, {"-d", kFolder + "services/apache2"}, 33),
        Process(95, 100, kServer, {"-d", kFolder + "services/apache2"}), // a worker
        Process(100, 1, kServer, {"-d", kFolder + "services/apache2"}),
        Process(120, 7, "vi", {kFolder + "services/apache2/conf/httpd.conf"}),
        Process(121, 7, kFolder + "tools/edit", {kServer}),
        Process(kOwnPid, 1, kFolder + "Vorlane_httpd_helper"),
    };
    // The search ignores case, and the answer is the path as the process spells it.
    EXPECT_EQ(lookup.GetServiceInfo("vorlane_HTTPD"), kServer);
    // The program is put in quotes and the arguments follow as they are, separated by blanks.
    EXPECT_EQ(lookup.record().PathName, "\"" + kServer + "\" -d " + kFolder + "services/apache2");
    EXPECT_EQ(lookup.GetServiceStatus("vorlane_HTTPD"), "OK");
    EXPECT_TRUE(lookup.IsServiceStarted("vorlane_HTTPD"));
    EXPECT_EQ(lookup.GetServicePath("vorlane_HTTPD"), lookup.record().PathName);
    // The accessors answer only for the very text searched for.
    EXPECT_EQ(lookup.GetServiceStatus("Vorlane_httpd"), "");
    EXPECT_FALSE(lookup.IsServiceStarted("Vorlane_httpd"));
    EXPECT_EQ(lookup.GetServicePath("Vorlane_httpd"), "");
}

// The first process has the right name in another folder, the second is a system server; neither
// is found, even when asked for by its own name.
TEST_F(Lookup, OnlyThisProgramFoldersServerCounts) {
    processes = {Process(50, 1, "/opt/other/services/apache2/bin/Vorlane_httpd"),
                 Process(60, 1, "/usr/sbin/apache2")};
    EXPECT_EQ(lookup.GetServiceInfo("Vorlane_httpd"), "");
    EXPECT_EQ(lookup.GetServicePath("Vorlane_httpd"), "");
    EXPECT_EQ(lookup.GetServiceStatus("Vorlane_httpd"), "");
    EXPECT_FALSE(lookup.IsServiceStarted("Vorlane_httpd"));
    EXPECT_EQ(lookup.GetServiceInfo("apache2"), "");
}

TEST_F(Lookup, AStoppedMasterOrWorkersWithoutMasterAreNotOk) {
    processes = {Process(100, 1, kServer, {}, kUs, 'T'), Process(101, 100, kServer)};
    EXPECT_EQ(lookup.GetServiceInfo("Vorlane_httpd"), kServer);
    EXPECT_EQ(lookup.GetServiceStatus("Vorlane_httpd"), "Stopped");
    // Started means that a process is there, not that it works, so a stopped master still counts.
    EXPECT_TRUE(lookup.IsServiceStarted("Vorlane_httpd"));

    // Workers whose master is gone are adopted by process 1 and look like two masters. That makes
    // the status Degraded, although each of them is running.
    processes = {Process(101, 1, kServer), Process(102, 1, kServer)}; // master killed
    EXPECT_EQ(lookup.GetServiceInfo("Vorlane_httpd"), kServer);
    EXPECT_EQ(lookup.GetServiceStatus("Vorlane_httpd"), "Degraded");
}

TEST_F(Lookup, ANewLookupReplacesTheRecord) {
    processes = {Process(100, 1, kServer)};
    ASSERT_EQ(lookup.GetServiceInfo("Vorlane_httpd"), kServer);
    processes.clear();
    EXPECT_EQ(lookup.GetServiceInfo("Vorlane_httpd"), "");
    // A search that finds nothing empties the record, so the accessors cannot answer from the
    // search before.
    EXPECT_EQ(lookup.record().ExecutableName, "");
    EXPECT_FALSE(lookup.IsServiceStarted("Vorlane_httpd"));
    EXPECT_EQ(lookup.GetServiceInfo(""), "") << "an empty name matches nothing";
}

TEST_F(Lookup, TheDebugDumpsListTheServicesUpToTheMatch) {
    test::TempFolder debug;
    lookup.setDebugFolder(debug.path().string());
    // The match stands second of three, so there is one entry before it and one after it to
    // compare.
    processes = {Process(10, 1, kFolder + "Lokmar_Starter"), Process(100, 1, kServer, {"-k"}),
                 Process(200, 1, kFolder + "R5_FWUpgradeTools")};
    ASSERT_EQ(lookup.GetServiceInfo("Vorlane_httpd"), kServer);
    const std::string list = debug.file("ServiceList.txt");
    EXPECT_EQ(ReadIniValue("ServicesList", "10", list), "\"" + kFolder + "Lokmar_Starter\"");
    EXPECT_EQ(ReadIniValue("100", "Name", list), "Vorlane_httpd");
    EXPECT_EQ(ReadIniValue("100", "Started", list), "1");
    // Later entries keep their line in the list, but with 0 in place of the path.
    EXPECT_EQ(ReadIniValue("ServicesList", "200", list), "0") << "listed after the match";
    // The second file is named after the service and holds the details of the match.
    const std::string own = debug.file("Vorlane_httpd.txt");
    EXPECT_EQ(ReadIniValue("100", "PathName", own), "\"" + kServer + "\" -k");
    EXPECT_EQ(ReadIniValue("100", "Status", own), "OK");
}

// The same through the process list over a folder laid out like /proc.
TEST(LookupOnFakeProc, FindsTheMastersPathAmongItsChildAnEditorAndAnotherUsersServer) {
    test::FakeProc proc;
    const std::string server = kServer;
    // The length is given because the text starts with a NUL and would otherwise count as empty.
    // The NULs separate the arguments, as in /proc's cmdline.
    const std::string serverLine = server + std::string("\0-d\0", 4) + kFolder + "services/apache2";
    proc.add({2, "", "", 0, 0});                                // kernel thread
    proc.add({80, "/usr/sbin/apache2", serverLine, 1, 33});     // another user's
    // The executable is the system's apache2, while the command line names the program folder's
    // path. The lookup goes by the command line, or kServer could not be the answer.
    proc.add({100, "/usr/sbin/apache2", serverLine, 1, kUs});   // the master
    proc.add({101, "/usr/sbin/apache2", serverLine, 100, kUs}); // its worker
    proc.add({150, "/usr/bin/vim.basic",                        // an editor on
              std::string("vim\0", 4) + kFolder + "services/apache2/conf/httpd.conf", 7, kUs});
    // Reads the folder anew for each search, so the process added further down is seen without a
    // new lookup.
    ServiceLookup lookup([&] { return ProcessList(proc.root()).ListAllProcesses(); }, kFolder,
                         kOwnPid, kUs);
    EXPECT_EQ(lookup.GetServiceInfo("VORLANE_httpd"), kServer);
    EXPECT_EQ(lookup.GetServicePath("VORLANE_httpd"),
              "\"" + kServer + "\" -d " + kFolder + "services/apache2");
    EXPECT_EQ(lookup.GetServiceStatus("VORLANE_httpd"), "OK");
    EXPECT_EQ(lookup.GetServiceInfo("httpd.conf"), "") << "the editor is no server";
    EXPECT_EQ(lookup.GetServiceInfo("vim"), "") << "outside the program folder";

    // A second process with parent 1. Its lower id and stopped state do not make the answer
    // "Stopped": two masters are reported as Degraded first.
    proc.add({99, "/usr/sbin/apache2", serverLine, 1, kUs, 100, 'T'}); // stopped, lower id
    EXPECT_EQ(lookup.GetServiceInfo("Vorlane_httpd"), kServer);
    EXPECT_EQ(lookup.GetServiceStatus("Vorlane_httpd"), "Degraded") << "two masters";
}

TEST(ServiceDecision, StartsRestartsOrLeavesTheServer) {
    // An empty path or a service that is not started gives Start, whatever the other columns say.
    // A started one is left alone only with status OK and an unchanged configuration; another
    // status, even an empty one, or a change gives StopThenStart.
    const struct {
        const char* path;
        bool started;
        const char* status;
        bool changed;
        ServiceAction action;
    } rows[] = {
        {"", false, "", false, ServiceAction::Start},
        {"", false, "", true, ServiceAction::Start},
        {"\"/x\"", false, "OK", false, ServiceAction::Start},
        {"\"/x\"", true, "OK", false, ServiceAction::None},
        {"\"/x\"", true, "OK", true, ServiceAction::StopThenStart},
        {"\"/x\"", true, "Stopped", false, ServiceAction::StopThenStart},
        {"\"/x\"", true, "Degraded", false, ServiceAction::StopThenStart},
        {"\"/x\"", true, "", false, ServiceAction::StopThenStart},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DecideServiceAction(r.path, r.started, r.status, r.changed), r.action)
            << r.path << " " << r.started << " " << r.status << " " << r.changed;
}

} // namespace
} // namespace lokmar
