#include "app/startup/InstanceLock.h"

#include "core/ErrorTrap.h"
#include "core/PrivateFiles.h"

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lokmar {

namespace {

// FNV-1a: the same folder gives the same key in every build and every run.
std::string FolderKey(const std::string& folder) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

// A folder only this account can write: a folder another account can write or own lets that
// account make and lock the lock file first, refusing every start.
bool PrivateFolder(const std::string& folder) {
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 022) == 0;
}

// $XDG_RUNTIME_DIR when it is private, as it is made for each login; without it (a service, a
// cron job, su) a folder of this account's own in the system's temp folder, made 0700 as
// tmux and ssh-agent make theirs. Empty when neither is private: then only the program
// folder's lock guards the start.
std::string RuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && PrivateFolder(runtime))
        return runtime;
    std::error_code ignored;
    const std::string own =
        (std::filesystem::temp_directory_path(ignored) / ("lokmar-" + std::to_string(::geteuid())))
            .string();
    ::mkdir(own.c_str(), 0700);
    if (PrivateFolder(own))
        return own;
    TrapError("FormScreenSizeSelection", "InstanceLockError",
              own + " is not a folder of this account's own: no lock is kept there");
    return {};
}

void KeepToOwner(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) != 0)
        ::fchmod(fd, status.st_mode & 0700);
}

} // namespace

std::vector<std::string> InstanceLockPaths(const std::string& programFolder) {
    std::error_code ignored;
    const std::filesystem::path canonical =
        std::filesystem::weakly_canonical(programFolder, ignored);
    const std::string folder = canonical.empty() ? programFolder : canonical.string();
    std::vector<std::string> paths{programFolder + "/temp/" + kInstanceLockFileName};
    if (const std::string runtime = RuntimeFolder(); !runtime.empty())
        paths.push_back(runtime + "/LokmarUtilities-" + FolderKey(folder) + ".lock");
    return paths;
}

InstanceLock::InstanceLock(const std::vector<std::string>& lockPaths) {
    for (const std::string& lockPath : lockPaths) {
        MakePrivateFolder(std::filesystem::path(lockPath).parent_path());
        // Read access is enough for a lock, so a lock file root made still works; a link
        // planted in its place is not followed. Another account that can read the file can lock
        // it too: the file is this account's alone (also one an older version made 0644).
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            TrapError("FormScreenSizeSelection", "InstanceLockError",
                      lockPath + ": " + std::strerror(errno));
            continue;
        }
        KeepToOwner(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            anotherRuns_ = anotherRuns_ || errno == EWOULDBLOCK;
            ::close(fd);
            continue;
        }
        fds_.push_back(fd);
    }
}

InstanceLock::~InstanceLock() {
    for (const int fd : fds_)
        ::close(fd);
}

} // namespace lokmar
