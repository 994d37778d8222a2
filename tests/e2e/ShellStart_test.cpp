// The real program in a temporary program folder: single instance, start marks, termination.

#include "core/Ini.h"
#include "platform/ExecWords.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class ProgramFolder {
public:
    ProgramFolder() {
        // A copy, not a link: the program finds its folder through its own executable.
        fs::copy_file(fs::path(LOKMAR_PROGRAM_DIR) / "LokmarUtilities",
                      folder_ / "LokmarUtilities");
        fs::copy_file(fs::path(LOKMAR_SOURCE_DIR) / "dist/Setting.ini", folder_ / "Setting.ini");
        fs::create_directories(folder_ / "Restart");
        WriteIniValue("Application", "optLiteModeNoDB", "1", ini("Setting.ini"));
        WriteIniValue("Application", "optShowInSysTray", "0", ini("Setting.ini"));
        // offscreen's own screen is smaller than the configured window.
        std::ofstream(folder_ / "screen.json")
            << R"({"screens":[{"name":"e2e","x":0,"y":0,"width":1600,"height":1000,)"
            << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})";
    }
    std::string ini(const std::string& relative) const { return folder_.file(relative); }

    pid_t start() const {
        const std::string program = ini("LokmarUtilities");
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            if (std::string_view(*e).rfind("QT_QPA_PLATFORM=", 0) != 0)
                env.emplace_back(*e);
        }
        env.push_back("QT_QPA_PLATFORM=offscreen:configfile=" + ini("screen.json"));
        std::vector<char*> envp = ExecWords(env);
        std::string arg0 = program;
        char* argv[] = {arg0.data(), nullptr};
        pid_t pid = 0;
        if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
            return -1;
        return pid;
    }

private:
    test::TempFolder folder_;
};

// Exit status of pid once it ends within the time, or nothing.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

template <class Predicate> bool WaitFor(Predicate done, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A program a failed test leaves running is killed and reaped when the test ends.
class KillOnExit {
public:
    explicit KillOnExit(pid_t pid) : pid_(pid) {}
    ~KillOnExit() {
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    KillOnExit(const KillOnExit&) = delete;
    KillOnExit& operator=(const KillOnExit&) = delete;

private:
    pid_t pid_;
};

TEST(ShellStart, RunsOnceMarksItsStartAndEndsCleanlyOnSigterm) {
    ProgramFolder folder;
    const std::string restart = folder.ini("Restart/Restart.ini");
    // Marks of an earlier run, which the start must reset (StartOK stays 0 until the load).
    WriteIniValue("Restart", "StartOK", "0", restart);
    for (const char* key : {"RestartFlag", "SelfCloseOK"})
        WriteIniValue("Restart", key, "1", restart);
    WriteIniValue("Restart", "Stage", "2", restart);
    const pid_t first = folder.start();
    ASSERT_GT(first, 0);
    const KillOnExit firstGuard(first);
    ASSERT_TRUE(WaitFor([&] { return ReadIniValue("Restart", "StartOK", restart) == "1"; }, 20s))
        << "the main window never finished its load";
    EXPECT_EQ(ReadIniValue("Restart", "Stage", restart), "1");
    EXPECT_EQ(ReadIniValue("Restart", "RestartFlag", restart), "0");
    EXPECT_EQ(ReadIniValue("Restart", "SelfCloseOK", restart), "0");

    // A second start leaves its note for the running program and ends at once.
    const pid_t second = folder.start();
    ASSERT_GT(second, 0);
    const KillOnExit secondGuard(second);
    EXPECT_EQ(WaitForExit(second, 10s), std::optional<int>(0));
    EXPECT_EQ(ReadIniValue("UI", "OpenBrowserNow", folder.ini("temp/cache.ini")), "1");
    EXPECT_EQ(ReadIniValue("Restart", "StartOK", restart), "1");
    EXPECT_FALSE(WaitForExit(first, 100ms).has_value()) << "the first instance ended";

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    const auto status = WaitForExit(first, 15s);
    if (!status)
        ::kill(first, SIGKILL);
    EXPECT_EQ(status, std::optional<int>(0));
    // A close the program did not start itself writes no shutdown marks.
    EXPECT_EQ(ReadIniValue("Restart", "StartOK", restart), "1");
    EXPECT_EQ(ReadIniValue("Restart", "Stage", restart), "1");
}

TEST(ShellStart, AfterTheFirstInstanceEndedTheNextStartRunsNormally) {
    ProgramFolder folder;
    const std::string restart = folder.ini("Restart/Restart.ini");
    for (int run = 0; run < 2; ++run) {
        WriteIniValue("Restart", "StartOK", "0", restart);
        const pid_t pid = folder.start();
        ASSERT_GT(pid, 0);
        const KillOnExit guard(pid);
        ASSERT_TRUE(
            WaitFor([&] { return ReadIniValue("Restart", "StartOK", restart) == "1"; }, 20s))
            << "run " << run;
        ::kill(pid, SIGINT);
        EXPECT_EQ(WaitForExit(pid, 15s), std::optional<int>(0));
    }
    EXPECT_EQ(ReadIniValue("UI", "OpenBrowserNow", folder.ini("temp/cache.ini")), "0");
}

} // namespace
} // namespace lokmar
