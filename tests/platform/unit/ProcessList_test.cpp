/*
 * Drives ProcessList against two sources: a prepared folder in the shape of /proc, where records
 * can be made up exactly, and the real /proc, where children are started and signalled.
 * GetProcessList takes the snapshot that RunningProcesses shows and KillProcess checks against, so
 * the tests list first and kill afterwards. Ending a process is a sequence: SIGTERM first, and
 * SIGKILL only if a later listing still shows it. Ids that are unlisted, changed, our own or read
 * from a prepared root are refused with an outcome of their own.
 */
#include "platform/ProcessList.h"

#include "support/ChildProcess.h"
#include "support/FakeProc.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::FakeProc;
using test::TempFolder;

TEST(ProcessListOnFakeProc, ReadsTheRecordOfEveryProcessInIdOrder) {
    FakeProc proc;
    // The explicit length of 18 keeps the closing NUL that ends each argument in a command line.
    // The kernel appends " (deleted)" to the link of an executable whose file was removed, and the
    // name is expected without it.
    proc.add({20, "/opt/lokmar/LokmarUtilities (deleted)", std::string("./LokmarUtilities\0", 18),
              7, 1000, 555});
    proc.add({2, "", "", 0, 0});                                       // kernel thread
    proc.add({9, "", std::string("apache2\0-k\0start\0", 17), 1, 33}); // exe not readable
    proc.folder().write("self/status", "PPid:\t1\n");                  // not a process id
    proc.folder().write("sys/x", "");

    ProcessList list(proc.root());
    const auto all = list.ListAllProcesses();
    // Processes 2, 9 and 20 count; the folders self and sys are not numbers and are skipped.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].ProcessId, 2);
    EXPECT_EQ(all[1].ProcessId, 9);
    EXPECT_EQ(all[1].Argv0, "apache2");
    EXPECT_EQ(all[1].Arguments, (std::vector<std::string>{"-k", "start"}));
    EXPECT_EQ(all[1].State, 'S');
    EXPECT_EQ(all[1].Uid, 33u);
    EXPECT_FALSE(all[1].HasExecutable());

    const ProcessEntry& main = all[2];
    EXPECT_EQ(main.ExeFolder, "/opt/lokmar/");
    EXPECT_EQ(main.ExeName, "LokmarUtilities");
    EXPECT_EQ(main.Argv0, "./LokmarUtilities");
    EXPECT_TRUE(main.Arguments.empty());
    EXPECT_EQ(main.ParentId, 7);
    EXPECT_EQ(main.Uid, 1000u);
    EXPECT_EQ(main.StartTime, 555u);
    EXPECT_EQ(main.RunState, "");

    // The starter's table holds only the processes whose executable is known.
    list.GetProcessList();
    // Only process 20 has an executable path; the kernel thread and the unreadable one drop out
    // here although ListAllProcesses returns them.
    ASSERT_EQ(list.RunningCount(), 1);
    EXPECT_EQ(list.RunningProcesses[0].Path(), "/opt/lokmar/LokmarUtilities");
    EXPECT_EQ(list.PlatformId, ProcessList::kPlatformLinux);
}

TEST(ProcessListOnFakeProc, HasNoFixedSizeAndListsAProgramRunningTwiceTwice) {
    FakeProc proc;
    for (int pid = 100; pid < 250; ++pid)
        proc.add({pid, "/usr/bin/other" + std::to_string(pid), "other"});
    proc.add({300, "/opt/lokmar/LokmarUtilities", "LokmarUtilities"});
    proc.add({301, "/opt/lokmar/LokmarUtilities", "LokmarUtilities"});

    ProcessList list(proc.root());
    list.GetProcessList();
    // Ids 100 to 249 make 150 entries and the two copies make 152, so the copies stand at indexes
    // 150 and 151.
    ASSERT_EQ(list.RunningCount(), 152);
    EXPECT_EQ(list.RunningProcesses[150].ProcessId, 300);
    EXPECT_EQ(list.RunningProcesses[151].ProcessId, 301);
    EXPECT_EQ(list.RunningProcesses[151].Path(), "/opt/lokmar/LokmarUtilities");
}

TEST(ProcessListOnFakeProc, NeverSignalsAProcessSeenOnlyInAPreparedFolder) {
    FakeProc proc;
    // The id of a real process (our own parent), so a wrong signal would hit something.
    proc.add({static_cast<int>(::getppid()), "/opt/x/prog", "prog"});
    ProcessList list(proc.root());
    list.GetProcessList();
    // The id is in the list, so the refusal comes from the root not being the real /proc, not from
    // a missing entry.
    EXPECT_EQ(list.KillProcess(::getppid()), KillOutcome::NotVerified);
}

TEST(ProcessListOnFakeProc, AMissingRootListsNothing) {
    ProcessList list("/nonexistent/proc");
    list.GetProcessList();
    EXPECT_EQ(list.RunningCount(), 0);
}

// Real processes: a copy of sleep in a folder of its own, so its path is ours alone.
class ProcessListOnProc : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder_ / "Restart-x");
        fs::copy_file("/bin/sleep", helper_);
    }

    // Waits until the child has executed into the expected program and lists again.
    const ProcessEntry* WaitListed(pid_t pid, const std::string& path) {
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(10ms)) {
            // Until the exec has happened the child's id still shows the program that started it,
            // so the path is compared as well as the id. The returned pointer goes into
            // RunningProcesses and must not be used after the next listing.
            list_.GetProcessList();
            for (const auto& entry : list_.RunningProcesses)
                if (entry.ProcessId == pid && entry.Path() == path)
                    return &entry;
        }
        return nullptr;
    }

    TempFolder folder_;
    // Built from folder_, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    std::string helper_ = (folder_ / "Restart-x" / "helper").string();
    ProcessList list_;
};

TEST_F(ProcessListOnProc, FindsAProgramByItsExecutableAndEndsItWithSigterm) {
    ChildProcess child({helper_, "60"});
    const ProcessEntry* entry = WaitListed(child.pid(), helper_);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->ExeFolder, (folder_ / "Restart-x").string() + "/");
    EXPECT_EQ(entry->ParentId, ::getpid());
    EXPECT_EQ(entry->Uid, ::getuid());
    EXPECT_EQ(entry->Argv0, helper_);
    EXPECT_EQ(entry->Arguments, std::vector<std::string>{"60"});
    // The child may be caught just before it falls asleep, so running and sleeping are both
    // accepted.
    EXPECT_NE(std::string("RS").find(entry->State), std::string::npos) << entry->State;
    ::kill(child.pid(), SIGSTOP);
    char state = '?';
    // SIGSTOP does not take effect at once, so the state is polled up to 500 times at 10 ms, about
    // 5 s. ReadProcessEntry reads /proc directly and leaves the snapshot in list_ as it was for
    // the kill below.
    for (int i = 0; i < 500 && state != 'T'; ++i, std::this_thread::sleep_for(10ms))
        state = ReadProcessEntry("/proc", child.pid())->State;
    EXPECT_EQ(state, 'T') << "a stopped process shows as stopped";
    ::kill(child.pid(), SIGCONT);

    EXPECT_EQ(list_.KillProcess(child.pid()), KillOutcome::Terminated);
    const auto status = child.WaitForEnd(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
}

TEST_F(ProcessListOnProc, AProgramIgnoringSigtermIsKilledAfterALaterList) {
    // An ignored signal stays ignored across exec, so the shell sets the trap and then becomes the
    // helper, which is $0 here, under the same id.
    ChildProcess child({"/bin/sh", "-c", "trap '' TERM; exec \"$0\" 60", helper_});
    ASSERT_NE(WaitListed(child.pid(), helper_), nullptr);

    // Terminated says that SIGTERM was sent, not that the process has ended; the next line shows
    // it still running.
    EXPECT_EQ(list_.KillProcess(child.pid()), KillOutcome::Terminated);
    EXPECT_FALSE(child.WaitForEnd(300ms)) << "ignores SIGTERM";
    // Asked again before the list was taken again: still only SIGTERM.
    EXPECT_EQ(list_.KillProcess(child.pid()), KillOutcome::Terminated);

    list_.GetProcessList();
    // The fresh listing still holds the process that was already asked to end, and that is what
    // raises the signal to SIGKILL.
    EXPECT_EQ(list_.KillProcess(child.pid()), KillOutcome::Killed);
    const auto status = child.WaitForEnd(10s);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
}

TEST_F(ProcessListOnProc, AnIdThatNowRunsAnotherProgramIsNotSignalled) {
    const std::string other = (folder_ / "other").string();
    fs::copy_file("/bin/sleep", other);
    // Listed as the shell copy; then it becomes another program under the same id.
    const std::string shell = (folder_ / "Restart-x" / "shell").string();
    fs::copy_file("/bin/sh", shell);
    // It changes only once it has been seen listed as the shell, however slow the listing is.
    const std::string go = (folder_ / "go").string();
    // After sh -c the words behind the script become $0 and $1, here other and go. exec keeps the
    // process id, which gives one id two programs in turn.
    ChildProcess child(
        {shell, "-c", "while [ ! -e \"$1\" ]; do sleep 0.01; done; exec \"$0\" 60", other, go});
    ASSERT_NE(WaitListed(child.pid(), shell), nullptr);
    test::WriteFile(go, "");
    for (auto deadline = std::chrono::steady_clock::now() + 10s;
         std::chrono::steady_clock::now() < deadline &&
         ReadProcessEntry("/proc", child.pid())->Path() != other;)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(ReadProcessEntry("/proc", child.pid())->Path(), other);

    // The list is deliberately not taken again: it still holds the shell's path for this id while
    // /proc shows the other program, and that difference gives Changed.
    EXPECT_EQ(list_.KillProcess(child.pid()), KillOutcome::Changed);
    EXPECT_FALSE(child.WaitForEnd(300ms));
}

TEST_F(ProcessListOnProc, SignalsOnlyListedProcessesAndNeverItself) {
    list_.GetProcessList();
    const auto self = std::find_if(list_.RunningProcesses.begin(), list_.RunningProcesses.end(),
                                   [](const ProcessEntry& p) { return p.ProcessId == ::getpid(); });
    // Being listed matters for the next check, which would otherwise get NotListed and prove
    // nothing about our own id.
    ASSERT_NE(self, list_.RunningProcesses.end()) << "our own process is listed";
    EXPECT_EQ(list_.KillProcess(::getpid()), KillOutcome::OwnProcess);

    ChildProcess child({helper_, "60"}); // started after the list was taken
    EXPECT_EQ(list_.KillProcess(child.pid()), KillOutcome::NotListed);
    EXPECT_FALSE(child.WaitForEnd(200ms));
}

TEST_F(ProcessListOnProc, AProcessThatEndedIsReportedNotSignalled) {
    // Held by pointer so that the child can be ended in the middle of the test while its entry
    // stays in the list.
    auto child = std::make_unique<ChildProcess>(std::vector<std::string>{helper_, "60"});
    const pid_t pid = child->pid();
    ASSERT_NE(WaitListed(pid, helper_), nullptr);
    child.reset(); // killed and reaped
    // An id without a process counts the same as one that runs another program.
    EXPECT_EQ(list_.KillProcess(pid), KillOutcome::Changed);
}

} // namespace
} // namespace lokmar
