#include "platform/CommControl.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace lokmar::sim {
namespace {

using namespace std::chrono_literals;

// The handle-sim program links its port, answers through it and removes the link on SIGTERM.
TEST(HandleSimProgram, AnswersOnItsPortUntilTerminated) {
    test::TempFolder folder;
    const auto dosdevices = folder / "dosdevices";
    const std::string dosdevicesText = dosdevices.string();
    const char* argv[] = {
        HANDLE_SIM_PATH, "--dosdevices", dosdevicesText.c_str(), "--port", "7", "--id",
        "LMID-PROGRAM",  nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        ::posix_spawn(&pid, HANDLE_SIM_PATH, nullptr, nullptr, const_cast<char**>(argv), environ),
        0);

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!std::filesystem::is_symlink(dosdevices / "com7") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::is_symlink(dosdevices / "com7"));

    CommControl port(folder.path());
    port.setCommPort(7);
    port.setPortOpen(true);
    port.Output("\x11\x02"
                "710100\x03\r\n");
    std::string reply;
    while (reply.size() < 27 && std::chrono::steady_clock::now() < deadline) {
        reply += port.Input();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(reply, "\x02\x11"
                     "717110LMID-PROGRAM    \x03\r\n");
    port.setPortOpen(false);

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(dosdevices / "com7"));
}

} // namespace
} // namespace lokmar::sim
