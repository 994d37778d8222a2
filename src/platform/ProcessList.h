#pragma once

#include "platform/ProcessEntry.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace lokmar {

// What KillProcess did.
enum class KillOutcome {
    Terminated,  // SIGTERM sent
    Killed,      // SIGKILL sent: it was asked to end before and a later list still showed it
    NotListed,   // not in the last list: only listed processes are signalled
    Changed,     // the id now belongs to another program, or the process has gone
    OwnProcess,  // never signals itself
    NotVerified, // the list does not come from the kernel's /proc: nothing is signalled
    Failed,      // the kernel refused the signal (rights)
};

// The running processes, read from /proc: one snapshot per GetProcessList, matched by the
// executable's full path (/proc/<pid>/exe). The root can be pointed at a prepared folder for
// tests; such a list is never signalled.
class ProcessList {
public:
    explicit ProcessList(std::filesystem::path procRoot = "/proc");

    // Every process in the folder, in id order, also those whose executable cannot be read
    // (kernel threads, other users' processes without privilege).
    std::vector<ProcessEntry> ListAllProcesses() const;

    // Refreshes RunningProcesses (only processes whose executable is known) and PlatformId.
    void GetProcessList();

    // Ends a process of the last list: SIGTERM first; SIGKILL when a later GetProcessList still
    // finds the same process (same id, executable and start time). Right before the signal the
    // id is pinned with a pidfd and its executable and start time are read again, so a process
    // that ended meanwhile and whose id was reused is never hit.
    KillOutcome KillProcess(std::int32_t pid);

    std::vector<ProcessEntry> RunningProcesses;
    int RunningCount() const { return static_cast<int>(RunningProcesses.size()); }
    int PlatformId = 0;

    // The family of the running operating system, for the starter's frame caption.
    static constexpr int kPlatformLinux = 3;
    static int GetPlatformId() { return kPlatformLinux; }

    const std::filesystem::path& procRoot() const { return procRoot_; }

private:
    std::filesystem::path procRoot_;
    std::uint64_t generation_ = 0; // counts the GetProcessList calls
    // Processes asked to end with SIGTERM: (pid, start time) -> the list generation of the ask.
    std::map<std::pair<std::int32_t, std::uint64_t>, std::uint64_t> terminated_;
};

// Reads one process's record below procRoot; nothing when the process folder is gone.
std::optional<ProcessEntry> ReadProcessEntry(const std::filesystem::path& procRoot,
                                             std::int32_t pid);

} // namespace lokmar
