#pragma once

#include <string>

namespace lokmar {

// The previous-instance test: an exclusive advisory lock on a file in the program's own temp
// folder, held for the life of the process. Two program folders never see each other; a
// program started by this one (the starter) does not inherit the lock.
class InstanceLock {
public:
    explicit InstanceLock(const std::string& lockPath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when another process of this program folder holds the lock. A lock file that
    // cannot be opened at all does not make this run a second instance.
    bool AnotherInstanceRuns() const { return anotherRuns_; }

private:
    int fd_ = -1;
    bool anotherRuns_ = false;
};

// Name of the lock file in the temp folder.
inline constexpr const char* kInstanceLockFileName = "LokmarUtilities.lock";

} // namespace lokmar
