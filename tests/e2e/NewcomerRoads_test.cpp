// The manager as a newcomer meets it, with the real program, the real web server and the
// private PostgreSQL: a program folder that lacks pieces, a port another program holds, a
// desktop without a notification area and a folder that cannot be written each say so on
// screen (the robot reads the window) and in the log (standard error), and a second start
// says what it really does.
#include "ManagerFolder.h"
#include "Robot.h"
#include "TestServer.h"
#include "VirtualDisplay.h"
#include "app/startup/ProgramFolderCheck.h"
#include "support/HttpGet.h"
#include "support/ReadOnlyFolder.h"
#include "support/SilentListener.h"
#include "web/server/ServerFolder.h"

#include <gtest/gtest.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using road::RoadFolder;

// The robot's log: each step it carried out, "text:<name>=<text>" for a text it read.
class RobotLog {
public:
    explicit RobotLog(fs::path file) : file_(std::move(file)) {}
    const fs::path& file() const { return file_; }
    // The text read from the control of that name, once the robot has read it.
    std::optional<std::string> textOf(const std::string& name, std::chrono::seconds within) const {
        const std::string prefix = "text:" + name + "=";
        std::optional<std::string> found;
        road::waitFor(
            [&] {
                for (const std::string& line : test::Lines(test::ReadFile(file_))) {
                    if (line.rfind(prefix, 0) == 0)
                        found = line.substr(prefix.size());
                }
                return found.has_value();
            },
            within);
        return found;
    }

private:
    fs::path file_;
};

std::vector<std::string> RobotReads(const RobotLog& log, const std::string& name) {
    const fs::path plugins = fs::path(LOKMAR_PROGRAM_DIR).parent_path() / "tests/plugins";
    return {"QT_PLUGIN_PATH=" + plugins.string(),
            "QT_QPA_GENERIC_PLUGINS=lokmarrobot:LokmarUtilities|text:" + name,
            "LOKMAR_ROBOT_LOG=" + log.file().string()};
}

// Starts the folder's program once more, offscreen, its standard error into log; its exit
// status once it has ended (a second start ends at once), nothing when it still runs.
std::optional<int> RunSecondStart(const RoadFolder& folder, std::vector<std::string> env,
                                  const fs::path& log) {
    env.push_back("QT_QPA_PLATFORM=offscreen");
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(),
                         [&](const std::string& given) { return given.rfind(name, 0) == 0; }))
            env.emplace_back(*e);
    }
    std::vector<std::string> words{folder.file("LokmarUtilities")};
    std::vector<char*> argv = ExecWords(words);
    std::vector<char*> envp = ExecWords(env);
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    posix_spawn_file_actions_addopen(&output, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, words[0].c_str(), &output, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&output);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    const bool ended = road::waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 30s);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class NewcomerManager : public ::testing::Test {
protected:
    void SetUp() override {
        test::OpenToWorkers(folder.path());
        fs::create_symlink(folder.dosdevices() / "unplugged", folder.dosdevices() / "com7");
        ASSERT_EQ(road::CreateTablesAndSaveDbConnect(folder, db), "");
        road::InstallBrowserStandIn(bin / "xdg-open");
    }
    void TearDown() override {
        folder.stop();
        test::RunServiceScript(folder.path(), "STOP");
    }
    // The pieces the build's program folder holds besides the program.
    void MakeFolderComplete() {
        road::CopyWebServerTemplates(folder);
        fs::create_directories(folder.path() / "Backup");
        fs::copy_file(fs::path(LOKMAR_SOURCE_DIR) / "dist/Backup/Setting.ini",
                      folder.path() / "Backup/Setting.ini");
        fs::copy_file(fs::path(LOKMAR_PROGRAM_DIR) / "Backup/LokmarManager_BackupEngine",
                      folder.path() / "Backup/LokmarManager_BackupEngine");
    }
    std::vector<std::string> Environment(std::vector<std::string> more) const {
        more.push_back("PATH=" + bin.string() + ":" + std::getenv("PATH"));
        return more;
    }
    bool BrowserOpened() const { return fs::exists(bin / "xdg-open.opened"); }

    test::TestDatabase db;
    RoadFolder folder{{{"optLiteModeNoDB", "0"}, {"optFirstTimeStart", "0"}}, "manager"};
    fs::path bin = folder.path().parent_path() / "bin";
    RobotLog robot{folder.path().parent_path() / "robot.log"};
};

TEST_F(NewcomerManager, AFolderWithoutTheWebServerTemplatesAndBackupEngineNamesThem) {
    folder.start(Environment(RobotReads(robot, "ProgramFolderNotice")));
    const auto shown = robot.textOf("ProgramFolderNotice", 90s);
    ASSERT_TRUE(shown) << folder.standardError();
    for (const ManagerPiece& piece : kManagerPieces) {
        const std::string line = folder.file(piece.path) + " is missing: " + piece.without;
        EXPECT_NE(shown->find(line), std::string::npos) << *shown;
        EXPECT_NE(folder.standardError().find("LokmarUtilities: " + line), std::string::npos)
            << folder.standardError();
    }

    // The manager's second start asks the first to open the web application, and says so.
    const fs::path secondLog = folder.path().parent_path() / "second.log";
    EXPECT_EQ(RunSecondStart(folder, {}, secondLog), std::optional<int>(0));
    EXPECT_NE(test::ReadFile(secondLog).find("this start asked it to open its web application"),
              std::string::npos)
        << test::ReadFile(secondLog);
}

TEST_F(NewcomerManager, APortHeldByAnotherProgramIsToldAndNoBrowserOpensOntoIt) {
    MakeFolderComplete();
    const test::SilentListener other(false); // another program's socket on the port
    WriteIniValue("apache", "listen_port", std::to_string(other.port()),
                  folder.file("Setting.ini"));
    folder.start(Environment(RobotReads(robot, "WebServerNotice")));
    const auto shown = robot.textOf("WebServerNotice", 120s);
    ASSERT_TRUE(shown) << folder.standardError();
    const std::string said = "Port " + std::to_string(other.port()) + " is used by another program";
    EXPECT_NE(shown->find(said), std::string::npos) << *shown;
    EXPECT_NE(folder.standardError().find("LokmarUtilities: " + said), std::string::npos)
        << folder.standardError();
    EXPECT_FALSE(BrowserOpened()) << test::ReadFile(bin / "xdg-open.opened");
}

TEST_F(NewcomerManager, WithoutANotificationAreaTheWindowStaysOnTheDesktop) {
    MakeFolderComplete();
    WriteIniValue("Application", "optShowInSysTray", "1", folder.file("Setting.ini"));
    road::VirtualDisplay display; // no window manager, no notification area
    auto environment = RobotReads(robot, "FormCommunication");
    for (const std::string& entry : display.programEnvironment())
        environment.push_back(entry);
    folder.start(Environment(environment));
    const auto shown = robot.textOf("FormCommunication", 90s);
    ASSERT_TRUE(shown) << "the manager's window never showed\n" << folder.standardError();
    EXPECT_TRUE(display.waitForWindow(*shown, 30s)) << *shown;
    EXPECT_NE(folder.standardError().find("This desktop has no notification area"),
              std::string::npos)
        << folder.standardError();
}

// The utility identity in a folder that cannot be written: it says so, and still runs once.
TEST(NewcomerUtility, AFolderThatCannotBeWrittenSaysSoAndStillRunsOnce) {
    test::TempFolder outside;
    RoadFolder folder{{{"optLiteModeNoDB", "1"}}, "readonly"};
    folder.setOutputFolder(outside.path());
    const RobotLog robot{outside / "robot.log"};
    const std::string runtime = (outside / "runtime").string();
    fs::create_directories(runtime);
    test::ReadOnlyFolder readOnly(folder.path());
    if (!readOnly.Usable())
        GTEST_SKIP() << "no way to make a folder read-only here";
    auto environment = RobotReads(robot, "ProgramFolderNotice");
    environment.push_back("XDG_RUNTIME_DIR=" + runtime);
    folder.start(environment);
    const auto shown = robot.textOf("ProgramFolderNotice", 90s);
    ASSERT_TRUE(shown) << folder.standardError();
    const std::string said =
        "The program folder " + folder.path().string() + " cannot be written (";
    EXPECT_NE(shown->find(said), std::string::npos) << *shown;
    EXPECT_NE(folder.standardError().find("LokmarUtilities: " + said), std::string::npos)
        << folder.standardError();

    // A second start is refused by the lock in the runtime folder, and says what it does.
    const fs::path secondLog = outside / "second.log";
    EXPECT_EQ(RunSecondStart(folder, {"XDG_RUNTIME_DIR=" + runtime}, secondLog),
              std::optional<int>(0));
    EXPECT_NE(test::ReadFile(secondLog).find("This start changes nothing and ends."),
              std::string::npos)
        << test::ReadFile(secondLog);
    EXPECT_FALSE(folder.exited().has_value()) << "the first start still runs";
    EXPECT_EQ(folder.stop(), std::optional<int>(0));
}

} // namespace
} // namespace lokmar
