/*
 * Runs the handle-sim executable as a child process and checks it from outside, through its port
 * link, its replies, its printed output and its exit status. Both tests keep one order: spawn,
 * wait for a sign that the child is ready, open port 7, exchange a frame, close the port, send
 * SIGTERM and reap the child. All waiting is polling against a deadline.
 */
#include "platform/CommControl.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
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
    // posix_spawn finds the end of the list by the null pointer. The list only points into
    // dosdevicesText, so that string must live until the call.
    const char* argv[] = {
        HANDLE_SIM_PATH, "--dosdevices", dosdevicesText.c_str(), "--port", "7", "--id",
        "LMID-PROGRAM",  nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        ::posix_spawn(&pid, HANDLE_SIM_PATH, nullptr, nullptr, const_cast<char**>(argv), environ),
        0);

    // A process start and a reply on a loaded machine may take far longer than on a quiet one.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The child creates the link some time after the spawn returns; opening the port earlier would
    // find no com7.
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
    // Input may hand over only part of the reply, so the pieces are joined until 27 bytes are
    // there. The deadline is the one the wait for the link already used.
    while (reply.size() < 27 && std::chrono::steady_clock::now() < deadline) {
        reply += port.Input();
        std::this_thread::sleep_for(5ms);
    }
    // LMID-PROGRAM has 12 characters, so four blanks fill the field to 16.
    EXPECT_EQ(reply, "\x02\x11"
                     "717110LMID-PROGRAM    \x03\r\n");
    port.setPortOpen(false);

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child ended by the default action of SIGTERM would make WIFEXITED false, so this passes
    // only if the program handles the signal and exits with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(dosdevices / "com7"));
}

// What the handle holds is printed on SIGUSR1 and at the end: a value the program wrote can be
// checked there, fields by their hexadecimal number, slots that hold a card by theirs.
TEST(HandleSimProgram, PrintsItsStateOnRequestAndAtItsEnd) {
    test::TempFolder folder;
    const auto dosdevices = folder / "dosdevices";
    const std::string dosdevicesText = dosdevices.string();
    const std::string output = folder.file("sim.out");
    const char* argv[] = {HANDLE_SIM_PATH,
                          "--dosdevices",
                          dosdevicesText.c_str(),
                          "--port",
                          "7",
                          "--fields",
                          "04=Rack door A;06=Zone1",
                          "--slots",
                          "7=00000001",
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 is the child's standard output; in a file, everything printed so far can be
    // searched again and again.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    ASSERT_EQ(
        ::posix_spawn(&pid, HANDLE_SIM_PATH, &actions, nullptr, const_cast<char**>(argv), environ),
        0);
    posix_spawn_file_actions_destroy(&actions);
    const auto waitFor = [&](const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (test::ReadFile(output).find(text) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        return test::ReadFile(output).find(text) != std::string::npos;
    };
    ASSERT_TRUE(waitFor(" -> ")) << test::ReadFile(output);

    // The zone written as the program writes field 06, acknowledged by the handle.
    CommControl port(folder.path());
    port.setCommPort(7);
    port.setPortOpen(true);
    port.Output("\x11\x02"
                "610906Zone2           \x03\r\n");
    // Control bytes are printed as <XX>, and 6161 is the write's code with its repetition. Seeing
    // the acknowledgement first makes sure that the new zone is stored before the state is asked
    // for.
    ASSERT_TRUE(waitFor("tx <02><11>6161")) << test::ReadFile(output);
    port.setPortOpen(false);

    ::kill(pid, SIGUSR1);
    ASSERT_TRUE(waitFor("other slots empty")) << test::ReadFile(output);
    const std::string asked = test::ReadFile(output);
    EXPECT_NE(asked.find("  field 04 \"Rack door A\"\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("  field 06 \"Zone2\"\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("  field 07 \"FFFFFFFFFFFFFFFF\"\n"), std::string::npos) << asked;
    EXPECT_NE(asked.find("  slot 7 00000001\n"), std::string::npos) << asked;
    EXPECT_EQ(asked.find("  slot 8 "), std::string::npos) << asked;

    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string ended = test::ReadFile(output);
    const std::size_t last = ended.rfind("state:\n");
    ASSERT_NE(last, std::string::npos);
    // The output only grows, so a last "state:" further on than the last one in the earlier
    // snapshot must be a new print.
    EXPECT_GT(last, asked.rfind("state:\n")) << "the end prints the state once more";
    EXPECT_NE(ended.find("  field 06 \"Zone2\"\n", last), std::string::npos) << ended;
}

} // namespace
} // namespace lokmar::sim
