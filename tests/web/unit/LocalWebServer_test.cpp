// The manager's start of the web server in a program folder: the files it writes and the
// script calls it makes for what the lookup finds.
#include "ProcessEntries.h"
#include "core/AppSettings.h"
#include "core/DebugLog.h"
#include "core/Ini.h"
#include "db/DBConnectFile.h"
#include "db/DBConnectSettings.h"
#include "support/TempFolder.h"
#include "web/server/LocalWebServer.h"
#include "web/server/ServiceLookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;

// Runs the start in a temporary program folder filled with the templates from the source tree. The
// hooks carry nothing out: they append a line to events, so one list shows what was asked for and
// in which order. The lookup sees whatever processes holds at the time of the call, which lets a
// test start a server between two calls.
struct StartWebServer : ::testing::Test {
    test::TempFolder folder;
    std::vector<ProcessEntry> processes;
    ServiceLookup lookup{[this] { return processes; }, "", ::getpid(), ::getuid()};
    std::vector<std::string> events;
    LocalServicesHooks hooks{
        [this](const std::string& program, const std::vector<std::string>& arguments) {
            // Joined with blanks for easy comparison; the text no longer shows where an argument
            // ends when a path contains blanks itself.
            std::string call = program;
            for (const auto& a : arguments)
                call += " " + a;
            events.push_back(call);
            return true;
        },
        [this](int ms, std::function<void()> then) {
            // Goes on at once, so the stop, the wait and the start are all in events when
            // StartLocalWebServer returns.
            events.push_back("wait " + std::to_string(ms));
            then();
        },
        [this](const std::string& address) {
            events.push_back("browse " + address);
            return true;
        },
        [this](const std::string& text) { events.push_back("message " + text); },
        {}};
    std::string script;
    std::string server;

    // Paths, settings and database settings are global, so they are reset before being filled here
    // and again in TearDown; otherwise one test's values would reach the next.
    void SetUp() override {
        appPaths() = AppPathsFor(folder.path().string());
        appSettings() = {};
        dbConnectSettings() = {};
        AppSettings& s = appSettings();
        s.apache_process_name = "Vorlane_httpd";
        s.listen_port = "8123";
        s.services_ini_path = folder.file("services/setting/services.ini");
        // fs::copy makes only the last folder of its target, so the parent has to exist first.
        fs::create_directories(folder / "services");
        fs::copy(fs::path(LOKMAR_SOURCE_DIR) / "dist/services/setting",
                 folder / "services/setting");
        fs::create_directories(folder / "Data");
        // An empty result means the settings were saved. The quote and semicolon in the password
        // are there to be found unchanged in Model.ini later.
        ASSERT_EQ(
            SaveDBConnectToIni("127.0.0.1", "lokmar", "web", "pw;'x", "5432", "", "PostgreSQL"),
            "");
        script = folder.file("services/servicesrun.sh");
        server = folder.file("services/apache2/bin/Vorlane_httpd");
    }
    void TearDown() override {
        appPaths() = {};
        appSettings() = {};
        dbConnectSettings() = {};
    }
    // A master and its worker, both of our own user. The given state applies to the master only:
    // 'S' is sleeping, as a healthy server waiting for requests is, and 'T' is stopped.
    void Running(char state) {
        processes = {test::RunningProcess(100, 1, ::getuid(), state, server, {"-d", "x"}),
                     test::RunningProcess(101, 100, ::getuid(), 'S', server, {"-d", "x"})};
    }
};

// The process list is empty, so the lookup finds no server and the script is called with START
// alone, without a STOP and a wait before it.
TEST_F(StartWebServer, AFirstStartWritesEverythingStartsTheServerAndOpensTheBrowser) {
    StartLocalWebServer(lookup, hooks);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "/bin/sh " + script + " START",
                          "browse http://127.0.0.1:8123/index.php?Menu=Login&action=Logout"}));
    const std::string ini = appSettings().services_ini_path;
    EXPECT_EQ(ReadIniValue("apache", "path", ini), folder.file("services"));
    EXPECT_EQ(ReadIniValue("apache", "port", ini), "8123");
    EXPECT_EQ(ReadIniValue("apache", "rootdir", ini), folder.file("services/root"));
    // The port saved with the database settings, 5432, does not appear here; it goes to Model.ini,
    // checked below.
    EXPECT_EQ(ReadIniValue("php", "mysqlport", ini), "3306");
    EXPECT_EQ(ReadIniValue("servicerun", "path_httpd", ini), server);
    EXPECT_EQ(ReadIniValue("servicerun", "service_name", ini), "Vorlane httpd service");
    for (const char* generated :
         {"services/apache2/conf/httpd.conf", "services/php/php.ini", "services/servicesrun.sh"})
        EXPECT_TRUE(fs::exists(folder / generated)) << generated;
    // The program's own setting file is told where Model.ini was written.
    EXPECT_EQ(ReadIniValue("www_conf", "model_ini_path", appPaths().SettingIniPath),
              folder.file("services/root/Models/Model.ini"));
    const std::string model = folder.read("services/root/Models/Model.ini");
    // Searched for as one piece, so the order of the lines and their CRLF ends are checked as well
    // as the values.
    EXPECT_NE(model.find("db_user = web\r\ndb_password = pw;'x\r\ndb_database = lokmar\r\n"
                         "db_port = 5432\r\n"),
              std::string::npos);
}

// The first start is there to write the files. The second then finds the same configuration and a
// master that is OK, and only the browser is left to do.
TEST_F(StartWebServer, AHealthyServerWithTheSameConfigurationIsLeftAlone) {
    StartLocalWebServer(lookup, hooks);
    Running('S');
    events.clear();
    StartLocalWebServer(lookup, hooks);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("browse ", 0), 0u);
}

// The configuration is the same, but a master in state 'T' is not OK, so the server is restarted.
// The four events are STOP, the wait, START and the browser.
TEST_F(StartWebServer, AStoppedServerIsStoppedAndStartedHalfASecondLater) {
    StartLocalWebServer(lookup, hooks);
    Running('T');
    events.clear();
    StartLocalWebServer(lookup, hooks);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], "/bin/sh " + script + " STOP");
    EXPECT_EQ(events[1], "wait 500");
    EXPECT_EQ(events[2], "/bin/sh " + script + " START");
}

TEST_F(StartWebServer, AChangedConfigurationRestartsARunningServer) {
    StartLocalWebServer(lookup, hooks);
    Running('S');
    // The one difference from the first start. The server itself is healthy, so the restart comes
    // from the changed configuration alone, and the browser must already use the new port.
    appSettings().listen_port = "8124";
    events.clear();
    StartLocalWebServer(lookup, hooks);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], "/bin/sh " + script + " STOP");
    EXPECT_EQ(events[2], "/bin/sh " + script + " START");
    EXPECT_EQ(events[3], "browse http://127.0.0.1:8124/index.php?Menu=Login&action=Logout");
}

// A false from the hook does not end the start: the refused call is followed by the browser.
TEST_F(StartWebServer, AScriptThatCannotStartDoesNotStopTheRest) {
    hooks.startProcess = [this](const std::string&, const std::vector<std::string>&) {
        events.push_back("refused");
        return false;
    };
    StartLocalWebServer(lookup, hooks);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], "refused");
    EXPECT_EQ(events[1].rfind("browse ", 0), 0u);
}

// Folder names the web server reads specially: with any of them nothing is written or run
// (the service script least of all), and the user and the log are told why.
TEST_F(StartWebServer, AProgramFolderTheConfigurationCannotCarryIsRefused) {
    appSettings().optEnableLog_Process = 1;
    // The first text is the folder's name, the second what the message must contain. Some
    // characters are shown in quotes, others, such as the line break, are named in words.
    const struct {
        const char* name;
        const char* named;
    } cases[] = {
        {"${PATH}", "\"${\""},         {"a[b]", "\"[\""},
        {"line\nbreak", "line break"}, {"say \"hi\"", "double quote"},
        {"back\\slash", "backslash"},  {"star*", "\"*\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        const fs::path program = folder / c.name;
        fs::create_directories(program / "services");
        fs::copy(folder / "services/setting", program / "services/setting");
        appPaths() = AppPathsFor(program.string());
        appSettings().services_ini_path = (program / "services/setting/services.ini").string();
        // Reset for each folder, so that the count of 1 below means one error per refusal and not
        // a running total.
        logCounters() = {};

        StartLocalWebServer(lookup, hooks);

        ASSERT_EQ(events.size(), 1u) << "neither the script nor the browser";
        EXPECT_EQ(events[0].rfind("message The local web server is not started", 0), 0u);
        EXPECT_NE(events[0].find(c.named), std::string::npos) << events[0];
        // The folder is given in full and unchanged, so the user can tell which one to rename.
        EXPECT_NE(events[0].find(program.string()), std::string::npos) << events[0];
        EXPECT_EQ(logCounters().ErrorLogCounter, 1);
        EXPECT_FALSE(fs::exists(program / "services/setting/services.ini"));
        EXPECT_FALSE(fs::exists(program / "services/servicesrun.sh"));
        EXPECT_FALSE(fs::exists(program / "services/apache2"));
    }
    // Blanks, a single quote, "$(" and letters beyond ASCII are written quoted and still work.
    const fs::path fine = folder / "Program Files (x86)/it's $(x) caf\xE9";
    // The byte \xE9 at the end of the name is not valid UTF-8 by itself, so the path has to pass
    // through as plain bytes.
    fs::create_directories(fine / "services");
    fs::copy(folder / "services/setting", fine / "services/setting");
    appPaths() = AppPathsFor(fine.string());
    appSettings().services_ini_path = (fine / "services/setting/services.ini").string();
    events.clear();
    StartLocalWebServer(lookup, hooks);
    EXPECT_EQ(events.at(0), "/bin/sh " + (fine / "services/servicesrun.sh").string() + " START");
}

// The missing templates cost the generated files and the script call. Model.ini comes from the
// database settings and needs no template, so it is still written, and the browser is still
// opened.
TEST_F(StartWebServer, WithoutTemplatesNothingIsGeneratedNorRunButTheRestGoesOn) {
    fs::remove_all(folder / "services/setting");
    StartLocalWebServer(lookup, hooks);
    ASSERT_EQ(events.size(), 1u) << "no script to run";
    EXPECT_EQ(events[0].rfind("browse ", 0), 0u);
    EXPECT_FALSE(fs::exists(folder / "services/apache2/conf/httpd.conf"));
    EXPECT_TRUE(fs::exists(folder / "services/root/Models/Model.ini"));
}

} // namespace
} // namespace lokmar

namespace lokmar {
namespace {

// The browser follows only our own server on the port; another program there, or no server
// at all by the deadline, is told to the user with the script's log instead.
TEST_F(StartWebServer, TheBrowserOpensOnlyOntoOurServer) {
    struct Case {
        const char* what;
        std::vector<PortOwner> answers; // one per look at the port; the last one repeats
        bool browses;
        std::string told;
    };
    const Case cases[] = {
        {"ours at once", {PortOwner::Ours}, true, ""},
        {"ours after a while", {PortOwner::Nobody, PortOwner::Nobody, PortOwner::Ours}, true, ""},
        {"another program", {PortOwner::Other}, false, "Port 8123 is used by another program"},
        {"never up", {PortOwner::Nobody}, false, "did not start on port 8123"},
    };
    fs::create_directories(folder / "services/apache2/logs");
    // Stands in for what the script logged. The reports below must quote it, so the user sees why
    // the server failed to come up.
    std::ofstream(folder.file("services/apache2/logs/servicesrun.log"))
        << "START\n(98)Address already in use: AH00072: make_sock: could not bind\n";
    for (const Case& c : cases) {
        std::vector<std::string> told;
        std::size_t looks = 0;
        int ports = 0;
        // Both hooks refer to locals of this pass, so they are set anew for each case before the
        // start is called.
        hooks.report = [&](const std::string& text) { told.push_back(text); };
        hooks.portOwner = [&](int port) {
            ports = port;
            // Moves on by one answer per look and then stays on the last. With three answers the
            // index runs 0, 1, 2, 2, so "never up" keeps saying Nobody however often the port is
            // looked at.
            return c.answers[std::min(looks++, c.answers.size() - 1)];
        };
        events.clear();
        StartLocalWebServer(lookup, hooks);
        EXPECT_EQ(ports, 8123) << c.what;
        const bool browsed = std::any_of(events.begin(), events.end(), [](const std::string& e) {
            return e.rfind("browse ", 0) == 0;
        });
        EXPECT_EQ(browsed, c.browses) << c.what;
        if (c.told.empty()) {
            EXPECT_TRUE(told.empty()) << c.what;
            // Cases that open the browser must report nothing; the checks below are for the two
            // that do not.
            continue;
        }
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_NE(told[0].find(c.told), std::string::npos) << told[0];
        EXPECT_NE(told[0].find("Address already in use"), std::string::npos) << told[0];
    }
}

} // namespace
} // namespace lokmar
