// Which processes the tests' clean-up and scripts/leftover-processes.sh take for a test's
// leftovers: real processes of this account and of another one (nobody; the tests run as
// root), started with their program, working folder, start-up link or script below a folder,
// or only naming a file there.
#include "support/FolderProcesses.h"
#include "support/OtherAccount.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace lokmar::test {
namespace {

namespace fs = std::filesystem;

// A process started with the given program, words, working folder and account; killed and
// reaped at the end. Returns once the program runs (its exec closed the pipe).
class Started {
public:
    Started(const std::string& program, std::vector<std::string> words, const fs::path& cwd,
            std::optional<OtherAccount> account = {}) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        std::vector<char*> argv = ExecWords(words);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            if (quiet < 0 || ::dup2(quiet, 1) < 0 || ::chdir(cwd.c_str()) != 0 ||
                (account && !BecomeInChild(*account)))
                ::_exit(127);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(ready[1]);
        char byte = 0;
        while (::read(ready[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
    }
    ~Started() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    pid_t pid() const { return pid_; }
    // Whether it still runs: once it ended it is reaped, and stays ended.
    bool running() {
        if (ended_)
            return false;
        int status = 0;
        ended_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
        return !ended_;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

enum class Account { kOwn, kOther };

struct Case {
    const char* what;
    Account account;
    // "{}" at the start of the program, a word or the working folder stands for the folder.
    const char* program;
    std::vector<const char*> words;
    const char* cwd;
    bool leftover;
};

// clang-format off
const std::vector<Case> kCases{
    {"its program below",              Account::kOwn, "{}/bin/sleep",        {"{}/bin/sleep", "60"},        "/",      true},
    {"works below",                    Account::kOwn, "/bin/sleep",          {"sleep", "60"},               "{}/own", true},
    {"started through a link below",   Account::kOwn, "{}/bin/Named_server", {"{}/bin/Named_server", "60"}, "/",      true},
    {"a shell running a script below", Account::kOwn, "/bin/sh",             {"/bin/sh", "{}/script.sh"},   "/",      true},
    {"naming a file below",            Account::kOwn, "/usr/bin/tail",       {"tail", "{}/log", "-f"},      "/",      false},
    {"calling itself by a name below", Account::kOwn, "/bin/sleep",          {"{}/bin/server", "60"},       "/",      false},
    {"another account naming a file below",   Account::kOther, "/usr/bin/tail", {"tail", "{}/log", "-f"}, "/",          false},
    {"another account reading a script below",
                                              Account::kOther, "/bin/sh",       {"/bin/sh", "{}/script.sh"}, "/",       false},
    {"another account working in this account's folder below",
                                              Account::kOther, "/bin/sleep",    {"sleep", "60"},          "{}/own",     false},
    {"another account's program below",       Account::kOther, "{}/bin/sleep",  {"{}/bin/sleep", "60"},   "/",          true},
    {"another account's worker started through a link below",
                                              Account::kOther, "{}/bin/Named_server", {"{}/bin/Named_server", "60"}, "/", true},
    {"another account's server in its own folder below",
                                              Account::kOther, "/bin/sleep",    {"sleep", "60"},          "{}/servers", true},
};
// clang-format on

class ProcessesBelowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::permissions(folder.path(), fs::perms(0755));
        folder.write("log", "a test's log\n");
        folder.write("script.sh", "while :; do sleep 1; done\n");
        fs::create_directories(folder / "bin");
        fs::copy_file("/bin/sleep", folder / "bin/sleep");
        fs::create_symlink("/bin/sleep", folder / "bin/Named_server");
        fs::create_directories(folder / "own");
        fs::create_directories(folder / "servers");
        if (other && ::chown((folder / "servers").c_str(), other->uid, other->gid) != 0)
            FAIL() << "cannot hand the servers folder to another account";
    }

    std::string below(const std::string& text) const {
        return text.rfind("{}", 0) == 0 ? folder.path().string() + text.substr(2) : text;
    }

    // Starts every case this account can start; the other account's need root.
    void StartAll() {
        for (const Case& c : kCases) {
            if (c.account == Account::kOther && !other)
                continue;
            std::vector<std::string> words;
            for (const char* word : c.words)
                words.push_back(below(word));
            const std::optional<OtherAccount> account =
                c.account == Account::kOther ? other : std::nullopt;
            started.push_back(
                {&c, std::make_unique<Started>(below(c.program), words, below(c.cwd), account)});
        }
    }

    // The cases whose process runs, for a failure's message.
    std::vector<std::string> Running() {
        std::vector<std::string> names;
        for (auto& [c, process] : started) {
            if (process->running())
                names.push_back(c->what);
        }
        return names;
    }
    std::vector<std::string> Expected(bool leftover) const {
        std::vector<std::string> names;
        for (const auto& [c, process] : started) {
            if (c->leftover == leftover)
                names.push_back(c->what);
        }
        return names;
    }

    TempFolder folder;
    std::optional<OtherAccount> other = AnotherLocalAccount();
    std::vector<std::pair<const Case*, std::unique_ptr<Started>>> started;
};

TEST_F(ProcessesBelowTest, ListsWhatRunsFromBelowAndNotWhatOnlyNamesAFileThere) {
    StartAll();
    const std::vector<pid_t> found = ProcessesBelow(folder.path());
    std::vector<std::string> listed;
    for (const auto& [c, process] : started) {
        if (std::find(found.begin(), found.end(), process->pid()) != found.end())
            listed.push_back(c->what);
    }
    EXPECT_EQ(listed, Expected(true));
}

TEST_F(ProcessesBelowTest, EndProcessesBelowEndsTheLeftoversOnly) {
    StartAll();
    EndProcessesBelow(folder.path());
    EXPECT_EQ(Running(), Expected(false));
}

int RunScript(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LeftoverScript() {
    return std::string("LOKMAR_PROCESSES_BELOW=") + LOKMAR_PROCESSES_BELOW + " " +
           LOKMAR_SOURCE_DIR + "/scripts/leftover-processes.sh";
}

TEST_F(ProcessesBelowTest, TheLeftoverScriptEndsTheLeftoversOnlyAndFailsTheRun) {
    StartAll();
    EXPECT_EQ(RunScript(LeftoverScript() + " '" + folder.path().string() + "' 2>/dev/null"), 1);
    EXPECT_EQ(Running(), Expected(false));
    EXPECT_EQ(RunScript(LeftoverScript() + " '" + folder.path().string() + "'"), 0)
        << "what is left is not a leftover";
}

TEST(ProcessesBelow, RefusesNoFolderAndTheRoot) {
    for (const char* folder : {"", "/", "//", "/tmp/..", "/./"}) {
        EXPECT_THROW(ProcessesBelow(folder), std::invalid_argument) << '"' << folder << '"';
        EXPECT_THROW(EndProcessesBelow(folder), std::invalid_argument) << '"' << folder << '"';
    }
}

// In a process namespace of its own (root only), so that a script that took "/" for a folder
// could end only what runs there: a process started by its absolute path, which "/" holds.
TEST(ProcessesBelow, TheLeftoverScriptRefusesNoFolderAndTheRoot) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a process namespace needs root";
    TempFolder scripts;
    for (const char* folder : {"", "/"}) {
        scripts.write("inside.sh", "/bin/sleep 60 &\n" + LeftoverScript() + " '" + folder +
                                       "' 2>/dev/null\nstatus=$?\n"
                                       "kill -0 $! && kill $! && exit $status\n");
        EXPECT_EQ(
            RunScript("unshare --pid --fork --mount-proc /bin/sh " + scripts.file("inside.sh")), 2)
            << '"' << folder << "\" was not refused, or the process was ended";
    }
}

} // namespace
} // namespace lokmar::test
