/*
 * Reads process records from a /proc-style folder and ends listed processes with an escalating
 * signal. A refresh stores a snapshot of the processes whose executable is known and raises a
 * generation counter. The kill path looks the id up in that snapshot, pins the process, reads its
 * record again and compares the two. The map of earlier SIGTERMs links both sides: the kill path
 * fills it, the refresh prunes it, and the counter tells whether a refresh came between two asks.
 * A kill therefore needs a refresh before it.
 */
#include "platform/ProcessList.h"

#include "platform/PathSplit.h"
#include "platform/ProcFiles.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <linux/magic.h>
#include <sstream>
#include <string_view>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace lokmar {
namespace {

namespace fs = std::filesystem;

// Takes the leading number and ignores what follows, so "1000\t1000\t1000" gives 1000. Text that
// starts with no digit, or a value too large for Number, gives nullopt.
template <typename Number> std::optional<Number> ParseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

// The first number after "Name:" in /proc/<pid>/status.
template <typename Number>
std::optional<Number> StatusNumber(const std::string& status, std::string_view name) {
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(name))
            continue;
        std::string_view rest(line);
        rest.remove_prefix(name.size());
        // find_first_not_of returns npos when only blanks remain; the min turns that into "remove
        // everything", and the empty rest then parses to nullopt.
        rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
        return ParseNumber<Number>(rest);
    }
    return std::nullopt;
}

struct StatFields {
    char state = '?';
    std::uint64_t startTime = 0;
};

// Fields 3 (state) and 22 (start time) of /proc/<pid>/stat. The command name (field 2) may
// hold blanks and parentheses, so the count starts after its last ")".
StatFields ReadStat(const fs::path& processFolder) {
    // For "12 (a) b) S 1 ..." the last parenthesis is the one after "b", so the first field read
    // below is "S", number 3. A missing parenthesis leaves the defaults '?' and 0.
    const std::string stat = ReadSmallFile(processFolder / "stat");
    StatFields result;
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return result;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int number = 3; number <= 22 && fields >> field; ++number) {
        if (number == 3)
            result.state = field.front();
        else if (number == 22)
            result.startTime = ParseNumber<std::uint64_t>(field).value_or(0);
    }
    return result;
}

// The digit check comes first because ParseNumber alone would accept "12abc" as 12. Names such as
// "self" and ids beyond 32 bits give nullopt.
std::optional<std::int32_t> ProcessIdOfName(const std::string& name) {
    if (name.empty() ||
        !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return ParseNumber<std::int32_t>(name);
}

bool IsKernelProcessFolder(const fs::path& root) {
    struct statfs info {};
    return ::statfs(root.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

// The ids are not compared because the caller looks both entries up by the same id. The start time
// tells apart two runs of one program under a reused id; the path notices an exec, which keeps
// both id and start time.
bool SameProcess(const ProcessEntry& a, const ProcessEntry& b) {
    return a.Path() == b.Path() && a.StartTime == b.StartTime;
}

} // namespace

std::optional<ProcessEntry> ReadProcessEntry(const fs::path& procRoot, std::int32_t pid) {
    const fs::path folder = procRoot / std::to_string(pid);
    const std::string status = ReadSmallFile(folder / "status");
    if (status.empty())
        return std::nullopt; // gone, or not a process folder
    ProcessEntry entry;
    const std::string path = LinkTarget(folder / "exe");
    entry.ExeFolder = SplitAtLast(path, "/", 0);
    entry.ExeName = SplitAtLast(path, "/", 1);
    entry.ProcessId = pid;
    std::vector<std::string> words = CommandWords(folder);
    if (!words.empty()) {
        entry.Argv0 = std::move(words.front());
        entry.Arguments.assign(std::make_move_iterator(words.begin() + 1),
                               std::make_move_iterator(words.end()));
    }
    entry.ParentId = StatusNumber<std::int32_t>(status, "PPid:").value_or(0);
    // The Uid line holds several ids; the first, which is kept here, is the real user id.
    entry.Uid = StatusNumber<std::uint32_t>(status, "Uid:").value_or(ProcessEntry::kUnknownUid);
    const StatFields stat = ReadStat(folder);
    entry.State = stat.state;
    entry.StartTime = stat.startTime;
    return entry;
}

ProcessList::ProcessList(fs::path procRoot) : procRoot_(std::move(procRoot)) {}

std::vector<ProcessEntry> ProcessList::ListAllProcesses() const {
    // Ids are collected and sorted as numbers before any record is read, so 9 comes before 10. A
    // process that ends in between yields no entry and is left out.
    std::vector<std::int32_t> ids;
    std::error_code error;
    for (fs::directory_iterator it(procRoot_, error), end; !error && it != end;
         it.increment(error)) {
        if (const auto pid = ProcessIdOfName(it->path().filename().string()))
            ids.push_back(*pid);
    }
    std::sort(ids.begin(), ids.end());
    std::vector<ProcessEntry> processes;
    processes.reserve(ids.size());
    for (const std::int32_t pid : ids) {
        if (auto entry = ReadProcessEntry(procRoot_, pid))
            processes.push_back(std::move(*entry));
    }
    return processes;
}

void ProcessList::GetProcessList() {
    // Raised on each refresh, so that KillProcess can tell an ask made against an older list from
    // one made against this list.
    ++generation_;
    PlatformId = GetPlatformId();
    RunningProcesses.clear();
    for (auto& entry : ListAllProcesses()) {
        if (entry.HasExecutable())
            RunningProcesses.push_back(std::move(entry));
    }
    // Forget the asks of processes that have gone, so a reused id starts again at SIGTERM.
    std::erase_if(terminated_, [this](const auto& asked) {
        return std::none_of(
            RunningProcesses.begin(), RunningProcesses.end(), [&](const ProcessEntry& p) {
                return p.ProcessId == asked.first.first && p.StartTime == asked.first.second;
            });
    });
}

// The checks run from cheap to binding, and no signal is sent unless all of them pass. The
// snapshot itself is not changed here, so a process stays listed until the next refresh.
KillOutcome ProcessList::KillProcess(std::int32_t pid) {
    if (pid == ::getpid())
        return KillOutcome::OwnProcess;
    if (!IsKernelProcessFolder(procRoot_))
        return KillOutcome::NotVerified;
    const auto listed = std::find_if(RunningProcesses.begin(), RunningProcesses.end(),
                                     [pid](const ProcessEntry& p) { return p.ProcessId == pid; });
    if (listed == RunningProcesses.end())
        return KillOutcome::NotListed;

    // From here the descriptor names one process for good, whatever happens to the id.
    const UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd)
        return KillOutcome::Changed;
    // This read must follow the opening of the pidfd. Read earlier, the record could describe a
    // process that ended before the descriptor was bound to its successor.
    const auto now = ReadProcessEntry(procRoot_, pid);
    if (!now || !SameProcess(*now, *listed))
        return KillOutcome::Changed;

    const auto key = std::make_pair(pid, listed->StartTime);
    const auto asked = terminated_.find(key);
    // Asked at generation 1, a second call at generation 1 sends SIGTERM again; after a refresh, 1
    // < 2 holds and SIGKILL is sent.
    const bool escalate = asked != terminated_.end() && asked->second < generation_;
    const int signal = escalate ? SIGKILL : SIGTERM;
    if (::syscall(SYS_pidfd_send_signal, pidfd.get(), signal, nullptr, 0) != 0)
        return errno == ESRCH ? KillOutcome::Changed : KillOutcome::Failed;
    // Recorded only once the signal has been accepted, so a refused SIGTERM does not count as an
    // ask. The first generation is kept on repeats.
    if (asked == terminated_.end())
        terminated_.emplace(key, generation_);
    return escalate ? KillOutcome::Killed : KillOutcome::Terminated;
}

} // namespace lokmar
