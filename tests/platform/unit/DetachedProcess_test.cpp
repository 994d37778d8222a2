/*
 * Starts real programs through StartDetachedProcess and judges them by what they leave on disk,
 * because a detached program cannot be waited for. The shell scripts write their output first and
 * then create a second file ending in .done; WaitForFile polls for that marker, so it does not
 * read half-written output. Programs that cannot start leave nothing to wait for, so there the
 * returned error and pid are checked.
 */
#include "platform/DetachedProcess.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::TempFolder;

std::string WaitForFile(const TempFolder& folder, const std::string& name) {
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
        if (fs::exists(folder / (name + ".done")))
            return folder.read(name);
    }
    // A timeout shows up as this text: the comparison of arguments fails on it, and std::stoi
    // throws on it.
    return "(not written)";
}

TEST(StartDetachedProcess, PassesEachArgumentAsItStandsWithoutAShell) {
    TempFolder folder;
    folder.write("record.sh", "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$OUT\"\n"
                              "touch \"$OUT.done\"\n");
    ::setenv("OUT", folder.file("args").c_str(), 1);
    // OUT is set only around the call, so the script finds it only if the environment has been
    // handed over by the time the call returns.
    const auto started = StartDetachedProcess(
        "/bin/sh", {folder.file("record.sh"), "STOP", "a b", "\"q\"", "$(touch canary)", ""});
    ::unsetenv("OUT");
    ASSERT_TRUE(started.started()) << started.error;
    // The brackets make the empty last argument visible: it prints as [], where a dropped argument
    // would print nothing.
    EXPECT_EQ(WaitForFile(folder, "args"), "[STOP]\n[a b]\n[\"q\"]\n[$(touch canary)]\n[]\n");
    // A shell would have run the touch, either in the current folder or in the temporary one, so
    // both are checked.
    EXPECT_FALSE(fs::exists("canary"));
    EXPECT_FALSE(fs::exists(folder / "canary"));
}

TEST(StartDetachedProcess, TheStartedProgramIsNotOurChildAndHasItsOwnSession) {
    TempFolder folder;
    folder.write("who.sh",
                 "echo \"$PPID $(cut -d' ' -f6 /proc/$$/stat)\" > \"$1\"; touch \"$1.done\"\n");
    const auto started =
        StartDetachedProcess("/bin/sh", {folder.file("who.sh"), folder.file("who")});
    ASSERT_TRUE(started.started());
    const std::string who = WaitForFile(folder, "who");
    const pid_t parent = std::stoi(who);
    // The script prints the parent id, a space and field 6 of its stat line, the session id. For
    // "1 4242", stoi reads 1 from the start and 4242 from the rest, skipping the leading space.
    const pid_t session = std::stoi(who.substr(who.find(' ')));
    EXPECT_NE(parent, ::getpid());
    EXPECT_NE(session, ::getsid(0)) << who;
    // Nothing of ours to reap: no zombie can be left.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(StartDetachedProcess, AProgramThatCannotStartIsReported) {
    TempFolder folder;
    folder.write("not-executable", "#!/bin/sh\n");
    struct Case {
        std::string program;
        int error;
    };
    const Case cases[] = {{folder.file("missing"), ENOENT},
                          {folder.file("not-executable"), EACCES}};
    for (const auto& c : cases) {
        const auto started = StartDetachedProcess(c.program, {});
        EXPECT_FALSE(started.started()) << c.program;
        EXPECT_EQ(started.error, c.error) << c.program;
        EXPECT_EQ(started.pid, -1);
    }
}

} // namespace
} // namespace lokmar
