#pragma once

#include <string>
#include <vector>

namespace lokmar {

// The previous-instance test: exclusive advisory locks held for the life of the process, one
// on a file in the program's own temp folder and one in the user's runtime folder keyed by the
// program folder (so a folder that cannot be written still runs once). Two program folders
// never see each other; a program started by this one (the starter) does not inherit a lock.
// Each lock file is the account's own (0600) in a folder no other account can write, so no
// other local account can take a lock first and refuse every start.
class InstanceLock {
public:
    explicit InstanceLock(const std::vector<std::string>& lockPaths);
    explicit InstanceLock(const std::string& lockPath)
        : InstanceLock(std::vector<std::string>{lockPath}) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another process of this program folder holds one of the locks. A lock file that
    // cannot be opened at all does not make this run a second instance.
    bool AnotherInstanceRuns() const { return anotherRuns_; }
    // True when no lock could be taken at all: nothing keeps a second start out.
    bool Unguarded() const { return fds_.empty() && !anotherRuns_; }

private:
    std::vector<int> fds_;
    bool anotherRuns_ = false;
};

// Name of the lock file in the temp folder.
inline constexpr const char* kInstanceLockFileName = "LokmarUtilities.lock";

// The lock files of a program folder: temp/LokmarUtilities.lock, and
// LokmarUtilities-<key of the folder>.lock in $XDG_RUNTIME_DIR, or, when that is not set or
// other accounts can write it, in lokmar-<uid>/ of the system's temp folder (made 0700; not
// used when it is not the account's own, for another account may have made it first).
std::vector<std::string> InstanceLockPaths(const std::string& programFolder);

} // namespace lokmar
